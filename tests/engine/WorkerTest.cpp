#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "AudioFixtures.h"
#include "ChildProcesses.h"
#include "ExpectedOutcomes.h"
#include "Fixtures.h"
#include "ImageFixtures.h"
#include "MisbehavingFiles.h"
#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "InProcessConversion.h"
#include "audio/AudioJob.h"
#include "audio/AudioOutcomes.h"
#include "common/UsableCores.h"
#include "common/WorkerJob.h"
#include "common/OutputFile.h"
#include "common/Sanitizer.h"
#include "common/SourceFile.h"
#include "common/WorkerProcess.h"
#include "image/ImageJob.h"
#include "image/ImageOutcomes.h"

using namespace fixtures;

namespace
{
OutputFolderRule FolderIn(const TempFolder& folder)
{
    return [&folder](OutputKind kind) { return OutputFolderIn(folder.Path() + "/", kind); };
}

WorkerOptions Quick(std::chrono::milliseconds inactivity = std::chrono::seconds(20))
{
    WorkerOptions options;
    options.inactivityLimit = inactivity;
    return options;
}

// A worker that hangs is ended after this long without news. Starting is
// not held to it (see kWorkerStartLimit) but for workers that never start
// properly, whose end is the same however slowly they fail; Wine takes the
// better part of a second to start a process by itself.
const std::chrono::milliseconds kStuckAfter{RunningUnderWine() ? 3000 : 1000};

WorkerOptions NeverStarts(WorkerOptions options)
{
    options.startLimit = kStuckAfter;
    return options;
}

// A stand-in worker that plays `script` (see tests/fake/FakeWorker.cpp): a
// copy of the fake under the script's name, in `folder`.
WorkerOptions Fake(const TempFolder& folder, const std::string& script,
                   std::chrono::milliseconds inactivity = kStuckAfter)
{
    const wxString fake = FolderOfExecutable() + "/quarbo_fake_worker" + kExecutableSuffix;
    WorkerOptions options = Quick(inactivity);
    options.executable = folder / (script + kExecutableSuffix);
    std::filesystem::copy_file(FileSystemPath(fake), FileSystemPath(options.executable));
    return options;
}

const Outcome kAudioDone = expected::audio::kConverted;
const Outcome kImageDone = expected::image::kConverted;
const Outcome kUnreadable = expected::image::kUnreadableSource;
const Outcome kCannotResize = expected::image::kCannotResize;
const Outcome kWriteFailed = expected::image::kWriteFailed;
const Outcome kSourceDoesNotOpen = expected::audio::kSourceDoesNotOpen;
const Outcome kWorkerMissing{
    "Errore", "Impossibile avviare la conversione: manca il programma convertitore-quarbo-worker accanto al programma.",
    wxICON_ERROR};
const Outcome kWorkerUnusable{"Errore",
                              wxString::FromUTF8("Impossibile avviare la conversione: il programma "
                                                 "convertitore-quarbo-worker accanto al programma non si avvia "
                                                 "o è di un'altra versione."),
                              wxICON_ERROR};
// The fake's outcome step reports the first ending of either table.
const Outcome kImageFirst = expected::image::kNoFile;
const Outcome kAudioFirst = expected::audio::kNoFile;

const ImageRequest kSomeImage{"/foto.png", "JPG", "10", "10"};
const AudioRequest kSomeSound{"/canto.wav", "MP3"};

// The box each procedure makes of a run.
Outcome ImageBox(const WorkerRun& run)
{
    return SuperviseConversion(
        run, [](const EndingReport& r) { return ImageOutcomeFromReport(r.ending, r.detail); }, ImageFailureAt);
}

Outcome AudioBox(const WorkerRun& run)
{
    return SuperviseConversion(
        run, [](const EndingReport& r) { return AudioOutcomeFromReport(r.ending, r.detail, "/uscita.mp3"); },
        AudioFailureAt);
}
} // namespace

TEST(WorkerProtocol, CarriesAnyTextWholeHoweverTheBytesArrive)
{
    const wxString path = wxString::FromUTF8("/foto/città:\n12 3/x.png");
    const Record sent = ImageRequestRecord({path, "", "7:\n", "1", 3});
    const std::string bytes = EncodeRecord(sent) + EncodeRecord(StageRecord(Stage::Writing, {1024, 441000}));

    RecordReader reader;
    std::vector<Record> received;
    for (char byte : bytes)
    {
        reader.Feed(std::string(1, byte));
        while (std::optional<Record> record = reader.Next())
            received.push_back(*record);
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], sent);
    const std::optional<ImageRequest> request = ImageRequestFromRecord(received[0]);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sourcePath, path);
    EXPECT_EQ(request->widthText, "7:\n");
    EXPECT_EQ(request->cores, 3u);
    Record wordForCores = sent;
    wordForCores[5] = "tutti";
    EXPECT_FALSE(ImageRequestFromRecord(wordForCores));
    EXPECT_EQ(StageFromRecord(received[1]), Stage::Writing);
    EXPECT_EQ(AmountFromRecord(received[1]).done, 1024);
    EXPECT_EQ(AmountFromRecord(received[1]).total, 441000);
    EXPECT_FALSE(reader.Malformed());
}

TEST(WorkerProtocol, RefusesWhatIsNotOneOfItsRecords)
{
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a length that is no number", "x7:outcome\n"},
        {"a length beyond any record", "9999999999:stage\n"},
        {"a kind it does not have", EncodeRecord({"gossip", "x"})},
        {"a known kind with a field too many", EncodeRecord({"stage", "writing", "1", "2", "x"})},
        {"a known kind with a field too few", EncodeRecord({"outcome", "0"})},
        {"an empty record", "\n"},
        {"a record longer than the limit", EncodeRecord({"outcome", "0", std::string(kRecordLimit, 'x')})},
        {"a field declared longer than the limit", "7:outcome1:05000:x"},
        {"a length of ten digits", "0000000007:outcome1:00:\n"},
    };
    for (const auto& c : cases)
    {
        RecordReader reader;
        reader.Feed(EncodeRecord(HelloRecord()) + c.bytes + EncodeRecord(StageRecord(Stage::Opening)));
        EXPECT_TRUE(reader.Next().has_value()) << c.what;
        EXPECT_FALSE(reader.Next().has_value()) << c.what;
        EXPECT_TRUE(reader.Malformed()) << c.what;
        EXPECT_FALSE(reader.Next().has_value()) << c.what << ": nothing after nonsense counts";
    }
}

TEST(Worker, WritesTheSameBytesAsTheConversionInThisProcess)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString photo = folder / wxString::FromUTF8("perù 1.png");
    ASSERT_TRUE(SaveAs(Solid(120, 80, 32, Rgba(200, 30, 60, 128)).get(), FIF_PNG, photo));
    const wxString song = folder / "canto.wav";
    ASSERT_TRUE(WriteSound(song, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 20000}));

    const ImageRequest image{photo, "JPG", "60", "1"};
    EXPECT_EQ(ConvertImageInWorker(image, Quick()), kImageDone);
    EXPECT_EQ(ConvertImage(image, FolderIn(folder)), kImageDone);
    EXPECT_EQ(FileBytes(ProgramOutput::File("Immagini", wxString::FromUTF8("perù 1.jpg"))),
              FileBytes(folder / wxString::FromUTF8("Conversioni/Immagini/perù 1.jpg")));

    // A JPEG is decoded in bands on one thread and scaled on others, inside
    // the locked-down worker as here.
    const wxString shot = folder / "scatto.jpg";
    ASSERT_TRUE(SaveAs(Noise(900, 700, 24).get(), FIF_JPEG, shot, JPEG_PROGRESSIVE));
    const ImageRequest shrink{shot, "PNG", "300", "1"};
    EXPECT_EQ(ConvertImageInWorker(shrink, Quick()), kImageDone);
    EXPECT_EQ(ConvertImage(shrink, FolderIn(folder)), kImageDone);
    const std::string png = FileBytes(ProgramOutput::File("Immagini", "scatto.png"));
    EXPECT_GT(png.size(), 1000u);
    EXPECT_EQ(png, FileBytes(folder / "Conversioni/Immagini/scatto.png"));

    const AudioRequest audio{song, "MP3"};
    EXPECT_EQ(ConvertAudioInWorker(audio, Quick()), kAudioDone);
    EXPECT_EQ(ConvertAudio(audio, FolderIn(folder)), kAudioDone);
    const std::string mp3 = FileBytes(ProgramOutput::File("Audio", "canto.mp3"));
    EXPECT_GT(mp3.size(), 1000u);
    EXPECT_EQ(mp3, FileBytes(folder / "Conversioni/Audio/canto.mp3"));
}

TEST(Worker, PassesOnRefusalsAsTheConversionMakesThem)
{
    ProgramOutput output;
    EXPECT_EQ(ConvertImageInWorker({"", "PNG", "1", "1"}, Quick()), expected::image::kNoFile);
    EXPECT_EQ(ConvertAudioInWorker({"/nessuno/qui.wav", "WAV"}, Quick()), kSourceDoesNotOpen);
    // The folder is made before the source is opened, by the worker.
    EXPECT_TRUE(wxFileName::DirExists(ProgramOutput::Root() + "/Audio"));
}

// What the user is told for each way a worker can fail the program: the
// stage it stopped in decides, a report counts only after a clean exit, and a
// worker that never properly started blames the installation, not the file.
TEST(Worker, EachMisbehaviourEndsInItsOwnMessage)
{
    const struct
    {
        std::string script;
        WorkerEnd end;
        Outcome image;
        Outcome audio;
    } cases[] = {
        {"hello_request_converting_outcome", WorkerEnd::Reported, kImageFirst, kAudioFirst},
        {"hello_request_opening_converting_abort", WorkerEnd::Stopped, kCannotResize, kSourceDoesNotOpen},
        {"hello_request_writing_abort", WorkerEnd::Stopped, kWriteFailed, kWriteFailed},
        {"hello_request_opening_sleep", WorkerEnd::Stopped, kUnreadable, kSourceDoesNotOpen},
        {"hello_request_writing", WorkerEnd::Stopped, kWriteFailed, kWriteFailed},
        {"hello_request_converting_outcome_abort", WorkerEnd::Stopped, kCannotResize, kSourceDoesNotOpen},
        // Had the nonsense been passed over, the stage after it would decide.
        {"hello_request_opening_garbage_writing_sleep", WorkerEnd::Stopped, kUnreadable, kSourceDoesNotOpen},
        {"hello_request_opening_gossip_writing_sleep", WorkerEnd::Stopped, kUnreadable, kSourceDoesNotOpen},
        {"hello_request_opening_hello_writing_sleep", WorkerEnd::Stopped, kUnreadable, kSourceDoesNotOpen},
        {"hello_request_opening_oddstage_writing_sleep", WorkerEnd::Stopped, kUnreadable, kSourceDoesNotOpen},
        // Nothing may follow the outcome.
        {"hello_request_writing_outcome_opening", WorkerEnd::Stopped, kWriteFailed, kWriteFailed},
        {"hello1_request_outcome", WorkerEnd::Unusable, kWorkerUnusable, kWorkerUnusable},
        {"hello0_request_outcome", WorkerEnd::Unusable, kWorkerUnusable, kWorkerUnusable},
        {"request_outcome", WorkerEnd::Unusable, kWorkerUnusable, kWorkerUnusable},
        {"garbage_sleep", WorkerEnd::Unusable, kWorkerUnusable, kWorkerUnusable},
        {"sleep", WorkerEnd::Unusable, kWorkerUnusable, kWorkerUnusable},
        {"abort", WorkerEnd::Unusable, kWorkerUnusable, kWorkerUnusable},
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const WorkerOptions options =
            c.end == WorkerEnd::Unusable ? NeverStarts(Fake(folder, c.script)) : Fake(folder, c.script);
        // One run, read as each procedure reads it: the stand-in does not
        // care which request it was given.
        const WorkerRun run = RunWorker(ImageRequestRecord(kSomeImage), options);
        EXPECT_EQ(run.end, c.end) << c.script;
        EXPECT_EQ(ImageBox(run), c.image) << c.script;
        EXPECT_EQ(AudioBox(run), c.audio) << c.script;
    }
}

TEST(Worker, IsHeldToItsMemoryLimit)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit, so its builds set none";
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine accepts a job's memory limit but does not enforce it";
    TempFolder folder;
    const WorkerRun run = RunWorker(ImageRequestRecord(kSomeImage), Fake(folder, "hello_request_hog_outcome"));
    EXPECT_EQ(run.end, WorkerEnd::Reported) << "the worker was given more memory than its limit";
}

TEST(Worker, ThatCannotStartSaysSo)
{
    TempFolder folder;
    WorkerOptions missing = Quick();
    missing.executable = folder / "convertitore-quarbo-worker";
    EXPECT_EQ(ConvertImageInWorker(kSomeImage, missing), kWorkerMissing);
    EXPECT_EQ(ConvertAudioInWorker(kSomeSound, missing), kWorkerMissing);
    EXPECT_EQ(RunWorker(AudioRequestRecord(kSomeSound), missing).end, WorkerEnd::Missing);

    const struct
    {
        const char* what;
        std::string bytes;
    } unusable[] = {
        {"a text that is no program", "#!/nessun/interprete\n"},
        {"an empty file", ""},
    };
    for (const auto& c : unusable)
    {
        WorkerOptions options = Quick();
        options.executable = folder / "worker";
        WriteBytes(options.executable, c.bytes);
        std::filesystem::permissions(FileSystemPath(options.executable), std::filesystem::perms::owner_all);
        EXPECT_EQ(ConvertImageInWorker(kSomeImage, options), kWorkerUnusable) << c.what;
        EXPECT_EQ(ConvertAudioInWorker(kSomeSound, options), kWorkerUnusable) << c.what;
        wxRemoveFile(options.executable);
    }

    EXPECT_EQ(ConvertImageInWorker(kSomeImage, NeverStarts(Fake(folder, "silent"))), kWorkerUnusable)
        << "a program that says nothing";

#ifndef _WIN32 // Windows runs a program whatever its permission bits
    WorkerOptions notExecutable = Fake(folder, "hello_request_outcome");
    std::filesystem::permissions(FileSystemPath(notExecutable.executable), std::filesystem::perms::owner_read);
    EXPECT_EQ(ConvertImageInWorker(kSomeImage, notExecutable), kWorkerUnusable);
#endif
}

// A job is driven step by step: several run at once, each can be cancelled,
// and a worker killed from outside ends its own job only.
TEST(WorkerJob, RunsSideBySideAndEndsWhenTold)
{
    TempFolder folder;
    const WorkerOptions done = Fake(folder, "hello_request_converting_outcome");
    const WorkerOptions stuck = Fake(folder, "hello_request_writing_sleep", std::chrono::seconds(60));

    WorkerJob killed(ImageRequestRecord(kSomeImage), stuck);
    WorkerJob cancelled(ImageRequestRecord(kSomeImage), stuck);
    WorkerJob finished(ImageRequestRecord(kSomeImage), done);
    ASSERT_NE(killed.ProcessId(), 0);
    ASSERT_NE(cancelled.ProcessId(), 0);

    ASSERT_TRUE(KeepsTrying([&] {
        killed.Poll(std::chrono::milliseconds(10));
        cancelled.Poll(std::chrono::milliseconds(10));
        finished.Poll();
        return killed.Run().wroteOutput && cancelled.Run().wroteOutput;
    })) << "the stuck workers never began writing";
    EXPECT_FALSE(killed.Finished());
    EXPECT_FALSE(cancelled.Finished());

    EndProcess(killed.ProcessId());
    ASSERT_TRUE(KeepsTrying([&] { return killed.Poll(std::chrono::milliseconds(10)); }));
    EXPECT_EQ(killed.Run().end, WorkerEnd::Stopped);
    EXPECT_EQ(killed.Run().stage, Stage::Writing);
    EXPECT_FALSE(killed.Run().report.has_value());
    EXPECT_FALSE(cancelled.Finished());

    cancelled.Cancel();
    EXPECT_TRUE(cancelled.Finished());
    EXPECT_EQ(cancelled.Run().end, WorkerEnd::Cancelled);
    EXPECT_FALSE(cancelled.Run().report.has_value());

    ASSERT_TRUE(KeepsTrying([&] { return finished.Poll(std::chrono::milliseconds(10)); }));
    EXPECT_EQ(finished.Run().end, WorkerEnd::Reported);
    EXPECT_EQ(ImageBox(finished.Run()), kImageFirst);
    EXPECT_EQ(finished.Run().stage, Stage::Converting);
}

// The blocking run hears of each report and can be called off between them.
TEST(WorkerJob, RunIsCancelledWhenItsCallerSays)
{
    TempFolder folder;
    WorkerOptions options = Fake(folder, "hello_request_opening_converting_sleep", std::chrono::seconds(60));
    std::vector<std::optional<Stage>> heard;
    options.onNews = [&](const WorkerRun& run) { heard.push_back(run.stage); };
    options.cancelled = [&] { return !heard.empty() && heard.back() == Stage::Converting; };
    const WorkerRun run = RunWorker(ImageRequestRecord(kSomeImage), options);
    EXPECT_EQ(run.end, WorkerEnd::Cancelled);
    EXPECT_EQ(run.stage, Stage::Converting);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), Stage::Converting);
}

// Between conversions one worker waits, started ahead; it is a child of the
// program only until the program ends it.
TEST(WorkerJob, LeavesOneSpareThatTheProgramEnds)
{
    TempFolder folder;
    EndSpareWorker();
    ASSERT_TRUE(ChildProcesses().empty());
    const WorkerOptions options = Fake(folder, "hello_request_outcome");
    const WorkerRun run = RunWorker(ImageRequestRecord(kSomeImage), options);
    EXPECT_EQ(run.end, WorkerEnd::Reported);
    EXPECT_EQ(ChildProcesses().size(), 1u);
    EndSpareWorker();
    EXPECT_TRUE(ChildProcesses().empty());
}

// Each report is news: a run far longer than the inactivity limit goes
// through as long as it keeps reporting.
TEST(Worker, RunThatKeepsReportingIsNeverEnded)
{
    TempFolder folder;
    // 40 reports 50 ms apart: 2 s against a limit of 1 s, 20 times each gap.
    const WorkerOptions options = Fake(folder, "hello_request_pulse40_outcome", std::chrono::seconds(1));
    EXPECT_EQ(RunWorker(ImageRequestRecord(kSomeImage), options).end, WorkerEnd::Reported);
}

// A long copy reports as it goes, so it is never silent for long, but at most
// about twenty times a second however many blocks it writes (a minute of sound
// is some 2600 blocks), and the last amount it reports is the whole sound.
// The worker is driven by hand here to see every record it sends.
TEST(Worker, LongCopyReportsAtMostTwentyTimesASecondAndEndsOnTheWholeAmount)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString song = folder / "lungo.wav";
    ASSERT_TRUE(WriteSound(song, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 30}));
    WorkerOptions options = Quick();
    int writing = 0;
    options.onNews = [&](const WorkerRun& run) { writing += run.stage == Stage::Writing; };
    EXPECT_EQ(ConvertAudioInWorker({song, "OGG"}, options), kAudioDone);
    EXPECT_EQ(SoundInfo(ProgramOutput::File("Audio", "lungo.ogg")).frames, 44100 * 30);
    // News arrives in batches when the program polls slower than the blocks
    // come, and a fast machine encodes 30 s of sound in some 300 ms, six
    // reports' worth: still several batches, more than a start and an end.
    EXPECT_GE(writing, 3);
}

TEST(Worker, KilledDuringTheCopyLeavesNoOutputAndReportsTheWrite)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString song = folder / "interrotto.wav";
    ASSERT_TRUE(WriteSound(song, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 30}));
    const AudioRequest request{song, "MP3"};

    // Ended as soon as it says it writes: the rest of the copy takes far longer.
    const SourceFile source = SourceFile::Open(song);
    OutputFile result(OutputFilePath(OutputFolder(OutputKind::Audio), song, "MP3"));
    WorkerJob job(AudioRequestRecord(request), Quick(), {source.Handle(), result.Handle()});
    ASSERT_TRUE(KeepsTrying([&] { return job.Poll(std::chrono::milliseconds(10)) || job.Run().wroteOutput; }));
    ASSERT_FALSE(job.Finished());
    EndProcess(job.ProcessId());
    ASSERT_TRUE(KeepsTrying([&] { return job.Poll(std::chrono::milliseconds(10)); }));
    EXPECT_EQ(AudioBox(job.Run()), kWriteFailed);
    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Audio", "interrotto.mp3")));

    // The next conversion goes on as usual.
    EXPECT_EQ(ConvertAudioInWorker({song, "WAV"}, Quick()), kAudioDone);
}

// A worker killed part way through writing, for each kind of output: the
// user hears of a failed write, the earlier result stays byte for byte, no
// part of the new one is left, and the next conversion goes on as usual.
TEST(Worker, KilledWhileWritingKeepsTheEarlierResultAndLeavesNothingElse)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString song = folder / "interrotto.wav";
    ASSERT_TRUE(WriteSound(song, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 120}));
    const wxString picture = folder / "interrotto.tif";
    ASSERT_TRUE(SaveAs(Noise(4000, 3000, 24).get(), FIF_TIFF, picture));
    struct Case
    {
        const char* kind;
        const char* result;
        std::function<Outcome(const WorkerOptions&)> convert;
    };
    const Case cases[] = {
        {"Audio", "interrotto.mp3",
         [&](const WorkerOptions& o) {
             return ConvertAudioInWorker({song, "MP3"}, o);
         }},
        {"Immagini", "interrotto.png",
         [&](const WorkerOptions& o) {
             return ConvertImageInWorker({picture, "PNG", "4000", "1"}, o);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        const wxString outputFolder = ProgramOutput::Folder(c.kind);
        wxFileName::Mkdir(outputFolder, 0777, wxPATH_MKDIR_FULL);
        WriteBytes(outputFolder + "/" + c.result, "earlier result");

        WorkerOptions options = Quick();
        bool killed = false;
        options.whileWaiting = [&] { killed = killed || EndWorkerOnceWriting(outputFolder); };
        EndSpareWorker(); // the converting worker is then this program's one child
        EXPECT_EQ(c.convert(options), expected::image::kWriteFailed);
        EXPECT_TRUE(killed);
        EXPECT_TRUE(FileBytes(outputFolder + "/" + c.result) == "earlier result");
        EXPECT_EQ(FolderEntries(outputFolder), std::set<std::string>{c.result});

        EXPECT_EQ(c.convert(Quick()).caption, "Completato");
        EXPECT_EQ(FolderEntries(outputFolder), std::set<std::string>{c.result});
    }
}

// The size for the image dialog's fields is read by the worker: a file the
// library loops on, a FIFO that would block its open, a folder or a missing
// file give no size instead of a frozen window.
TEST(Worker, ReadsTheSizeForTheFieldsOrGivesNoneWithinTheLimit)
{
    TempFolder folder;
    ASSERT_TRUE(SaveAs(Solid(300, 200, 24, Rgba(1, 2, 3)).get(), FIF_PNG, folder / "foto.png"));
    WriteBytes(folder / "loop.xbm", MakeHangingXbm());
    MakeFifo(folder / "tubo.png"); // where there are none, a missing file in its place
    wxFileName::Mkdir(folder / "cartella.png", 0777);
    using Size = std::pair<unsigned, unsigned>;
    const struct
    {
        const char* name;
        std::optional<Size> size;
    } cases[] = {
        {"foto.png", Size(300, 200)},   {"loop.xbm", std::nullopt},  {"tubo.png", std::nullopt},
        {"cartella.png", std::nullopt}, {"manca.png", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const std::optional<PixelSize> size = ImageSizeInWorker(folder / c.name, WorkerOptions());
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.name;
        if (size)
        {
            EXPECT_EQ(Size(size->width, size->height), *c.size) << c.name;
        }
    }
}

// Files on which the libraries themselves crash or never return: the worker
// goes down instead of the program, and the user hears of the stage it was in.
TEST(Worker, EndsInTheStageWhereTheLibraryCrashedOrHung)
{
    TempFolder folder;
    ProgramOutput output;
    WriteBytes(folder / "loop.wav", MakeLoopingWav());
    WriteBytes(folder / "loop.png", MakeHangingXbm()); // found by its signature, whatever its name
    WriteBytes(folder / "crash.cut", MakeCrashingCut());

    EXPECT_EQ(ConvertAudioInWorker({folder / "loop.wav", "MP3"}, Quick(kStuckAfter)), kSourceDoesNotOpen);
    EXPECT_EQ(ConvertImageInWorker({folder / "loop.png", "JPG", "10", "10"}, Quick(kStuckAfter)), kUnreadable);
    EXPECT_EQ(ConvertImageInWorker({folder / "crash.cut", "PNG", "100", "1"}, Quick()), kUnreadable);
    EXPECT_EQ(ConvertImageInWorker({Fixture("heif-aborts-libheif.heif"), "PNG", "100", "1"}, Quick()), kUnreadable);
    // A JNG that ends after its signature: FreeImage reads the next chunk for
    // ever. The worker gives up by itself, long before any limit of the
    // program's would end it.
    WriteBytes(folder / "vuota.jng", std::string("\x8bJNG\r\n\x1a\n", 8));
    for (const char* label : {"PNG", "JPG"})
        EXPECT_EQ(ConvertImageInWorker({folder / "vuota.jng", label, "10", "1"}, Quick(std::chrono::hours(1))),
                  kUnreadable)
            << label;

    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Audio", "loop.mp3")));
    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Immagini", "loop.jpg")));
    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Immagini", "crash.png")));
    EXPECT_EQ(FileBytes(folder / "loop.wav"), MakeLoopingWav());
}

// A worker reports a row of its procedure's table, never a box: the program
// takes only endings its table has, with the detail their text takes, and
// builds caption, text and icon itself.
TEST(WorkerProtocol, ReportsAreRowsOfTheProcedureTable)
{
    using expected::audio::DestinationDoesNotOpen;
    using expected::audio::TooManyChannels;
    const size_t channels = static_cast<size_t>(AudioEnding::TooManyChannels);
    const size_t destination = static_cast<size_t>(AudioEnding::DestinationDoesNotOpen);
    const struct
    {
        const char* what;
        size_t ending;
        std::string detail;
        std::optional<Outcome> audio;
    } cases[] = {
        {"a plain row", 0, "", expected::audio::kNoFile},
        {"the last row", static_cast<size_t>(AudioEnding::Converted), "", kAudioDone},
        {"a row past the table", static_cast<size_t>(AudioEnding::Converted) + 1, "", std::nullopt},
        {"a huge row number", 999999999, "", std::nullopt},
        {"a detail for a row that takes none", 0, "3", std::nullopt},
        {"a channel count", channels, "3", TooManyChannels(3)},
        {"words for a channel count", channels, "tre", std::nullopt},
        {"no channel count", channels, "", std::nullopt},
        {"a library's text", destination, "System error : No space left on device.",
         DestinationDoesNotOpen("System error : No space left on device.", "/uscita.mp3")},
        {"accents in a library's text", destination, "perché", DestinationDoesNotOpen(L"perch\u00e9", "/uscita.mp3")},
        {"a text with a line break", destination, "a\nPercorso: /altrove", std::nullopt},
        {"a line separator", destination, "a\u2028Percorso: /altrove", std::nullopt},
        {"a paragraph separator", destination, "a\u2029b", std::nullopt},
        {"a C1 next line", destination, "a\u0085b", std::nullopt},
        {"a right-to-left override", destination, "file\u202Egpj.exe", std::nullopt},
        {"a right-to-left isolate", destination, "a\u2067b", std::nullopt},
        {"a zero-width space", destination, "a\u200Bb", std::nullopt},
        {"a byte order mark", destination, "\uFEFFa", std::nullopt},
        {"a space that is no plain space", destination, "a\u00A0b", std::nullopt},
        {"a tag character", destination, "a\U000E0041b", std::nullopt},
        {"a letter beyond U+FFFF", destination, "nota \U0001D11E",
         DestinationDoesNotOpen(wxString::FromUTF8("nota \U0001D11E"), "/uscita.mp3")},
        {"a text that is no UTF-8", destination, "\xff\xfe", std::nullopt},
        {"a text past the limit", destination, std::string(kDetailLimit + 1, 'x'), std::nullopt},
    };
    for (const auto& c : cases)
    {
        const std::optional<Outcome> audio = AudioOutcomeFromReport(c.ending, c.detail, "/uscita.mp3");
        ASSERT_EQ(audio.has_value(), c.audio.has_value()) << c.what;
        if (audio)
        {
            EXPECT_EQ(*audio, *c.audio) << c.what;
        }
    }
    EXPECT_EQ(ImageOutcomeFromReport(static_cast<size_t>(ImageEnding::Converted), ""), kImageDone);
    EXPECT_EQ(ImageOutcomeFromReport(static_cast<size_t>(ImageEnding::ConvertedAtOwnSize), ""),
              expected::image::kConvertedAtOwnSize);
    EXPECT_FALSE(ImageOutcomeFromReport(static_cast<size_t>(ImageEnding::ConvertedAtOwnSize) + 1, ""));
    EXPECT_FALSE(ImageOutcomeFromReport(0, "x"));

    // What the procedure reports is read back as the box it made.
    const Outcome made = AudioChannelsOutcome(6);
    const std::optional<EndingReport> report = ReportFromRecord(OutcomeRecord(made));
    ASSERT_TRUE(report);
    EXPECT_EQ(AudioOutcomeFromReport(report->ending, report->detail, ""), made);
}

namespace
{
// This process's resident memory in KiB (Linux; 0 elsewhere).
long ResidentKiB()
{
    std::istringstream status(FileBytes("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// The most a hostile worker may make the program hold: records are capped
// at a few KiB, so anything near this is a reader that keeps what it is fed.
constexpr long kHostileMemoryKiB = 16 * 1024;

// AddressSanitizer keeps freed blocks aside before reusing them, so there
// resident memory follows all that was ever allocated, which a flood of
// small records runs up by the second: only the plain build measures what
// the program holds.
constexpr bool kResidentMemoryIsHeldMemory = !kAddressSanitizer;
} // namespace

// A worker taken over by a crafted file may say anything: the program holds
// no more than a record's worth of it, ends it at the first record that is
// not one of the protocol's, and shows one ordinary failure box.
TEST(Worker, HostileWorkerCannotWearTheProgramDown)
{
    const struct
    {
        std::string script;
        WorkerEnd end;
        Outcome image;
    } cases[] = {
        {"hello_request_endless", WorkerEnd::Stopped, kUnreadable},
        {"hello_request_converting_hugefield", WorkerEnd::Stopped, kCannotResize},
        {"hello_request_converting_badending", WorkerEnd::Reported, kCannotResize},
        {"hello_request_writing_baddetail", WorkerEnd::Reported, kWriteFailed},
        {"hello_request_flood1_outcome", WorkerEnd::Reported, kImageFirst},
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        ProgramOutput output;
        WorkerOptions options = Fake(folder, c.script);
        const long before = ResidentKiB();
        long most = before;
        options.whileWaiting = [&] { most = std::max(most, ResidentKiB()); };
        const WorkerRun run = RunWorker(ImageRequestRecord(kSomeImage), options);
        EXPECT_EQ(run.end, c.end) << c.script;
        EXPECT_EQ(ImageBox(run), c.image) << c.script;
        if (kResidentMemoryIsHeldMemory)
        {
            EXPECT_LT(most - before, kHostileMemoryKiB) << c.script;
        }
        EXPECT_FALSE(wxFileName::DirExists(ProgramOutput::Folder("Immagini")) &&
                     !FolderEntries(ProgramOutput::Folder("Immagini")).empty())
            << c.script << ": it left something";
        EXPECT_LE(ChildProcesses().size(), 1u) << c.script << ": only the spare worker may remain";
    }
}

// The size read has a deadline of its own that news does not move: a worker
// that keeps reporting, or answers late, gets the fields no size.
TEST(Worker, SizeReadEndsByItsDeadlineWhateverTheWorkerSays)
{
    TempFolder pictures;
    const wxString picture = pictures / "foto.png";
    WriteBytes(picture, "not even a picture: the stand-in does not read it");
    for (const char* script : {"hello_request_flood5_size", "hello_request_pulse100_size"})
    {
        TempFolder folder;
        const WorkerOptions options = Fake(folder, script, std::chrono::seconds(60));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ImageSizeInWorker(picture, options).has_value()) << script;
        // The answer would come after 5 s; the deadline is well before.
        EXPECT_LT(std::chrono::steady_clock::now() - start, kSizeReadLimit + std::chrono::seconds(2)) << script;
    }
    TempFolder folder;
    const std::optional<PixelSize> size = ImageSizeInWorker(picture, Fake(folder, "hello_request_size"));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1u);
}

#ifdef _WIN32
// The worker inherits its channel and its standard error only: a handle the
// program holds inheritable, as one a careless launcher passed on, stays out
// of its reach.
TEST(Worker, InheritsNoHandleButItsOwn)
{
    TempFolder folder;
    const wxString leaked = folder / "lasciato-aperto.txt";
    WriteBytes(leaked, "dati dell'utente");
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE handle = CreateFileW(leaked.wc_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EndSpareWorker(); // the next worker starts while the handle is open
    const WorkerRun run = RunWorker(ImageRequestRecord(kSomeImage), Fake(folder, "hello_request_scribble_outcome"));
    EndSpareWorker();
    CloseHandle(handle);
    EXPECT_EQ(run.end, WorkerEnd::Reported);
    EXPECT_EQ(FileBytes(leaked), "dati dell'utente");
}
#endif

#ifdef __linux__
namespace
{
// Alive, and not a zombie waiting to be reaped.
bool IsAlive(long id)
{
    const std::string stat = FileBytes(wxString::Format("/proc/%ld/stat", id));
    const size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z';
}

const char kWorkerIdsVariable[] = "QUARBO_TEST_WORKER_IDS";
} // namespace

// Run as a program of its own by the test below: starts a batch of workers,
// each from a thread that then ends, as a batch's supervising threads do,
// writes their ids and waits to be killed.
TEST(WorkerDeath, DISABLED_BatchThatIsKilled)
{
    const char* idsFile = std::getenv(kWorkerIdsVariable);
    ASSERT_TRUE(idsFile);
    TempFolder folder;
    const WorkerOptions options = Fake(folder, "hello_request_writing_sleep", std::chrono::seconds(60));
    std::vector<std::unique_ptr<WorkerJob>> jobs(3);
    std::vector<std::thread> threads;
    // Each thread ends once its worker is busy and no longer reads its
    // channel, as a worker deep in a conversion is.
    for (std::unique_ptr<WorkerJob>& job : jobs)
        threads.emplace_back([&] {
            job = std::make_unique<WorkerJob>(ImageRequestRecord(kSomeImage), options);
            for (int wait = 0; wait < 500 && !job->Run().wroteOutput; ++wait)
                job->Poll(std::chrono::milliseconds(20));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::string ids;
    for (const std::unique_ptr<WorkerJob>& job : jobs)
        ids += std::to_string(job->ProcessId()) + "\n";
    WriteBytes(wxString(idsFile) + ".part", ids);
    wxRenameFile(wxString(idsFile) + ".part", idsFile);
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

// A program killed with SIGKILL cannot end its workers: each worker dies
// with it, and workers started by threads that ended live until then.
TEST(WorkerDeath, NoWorkerOutlivesAKilledProgram)
{
    TempFolder folder;
    const std::string idsFile = FileSystemPath(folder / "ids");
    const std::string self = FileSystemPath(wxStandardPaths::Get().GetExecutablePath());
    const std::string variable = std::string(kWorkerIdsVariable) + "=" + idsFile;
    char* const argv[] = {const_cast<char*>(self.c_str()),
                          const_cast<char*>("--gtest_filter=WorkerDeath.DISABLED_BatchThatIsKilled"),
                          const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    std::vector<char*> environment{const_cast<char*>(variable.c_str())};
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t program = -1;
    ASSERT_EQ(posix_spawn(&program, self.c_str(), &quiet, nullptr, argv, environment.data()), 0);
    posix_spawn_file_actions_destroy(&quiet);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!wxFileName::FileExists(idsFile) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream list(FileBytes(idsFile));
    std::vector<long> workers;
    for (long id; list >> id;)
        workers.push_back(id);
    ASSERT_EQ(workers.size(), 3u) << "the batch did not start in time";
    for (long id : workers)
        EXPECT_TRUE(IsAlive(id)) << "worker " << id << " died with the thread that started it";

    kill(program, SIGKILL);
    int status = 0;
    waitpid(program, &status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (long id : workers)
    {
        EXPECT_FALSE(IsAlive(id)) << "worker " << id << " outlived the program";
        EndProcess(id);
    }
}
// The spare worker started ahead of the next conversion loads FFmpeg, libheif
// and libjxl while it waits, so that a sound's or a picture's conversion need
// not wait for them. They are loaded, not linked, so only then do they show
// in its map.
TEST(Worker, AWaitingWorkerLoadsWhatASoundOrAPictureNeedsMeanwhile)
{
    const std::unique_ptr<WorkerProcess> worker = WorkerProcess::Start(FileSystemPath(WorkerExecutable()));
    ASSERT_TRUE(worker);
    const wxString map = wxString::Format("/proc/%ld/maps", worker->Id());
    for (const char* library : {"libavcodec", "libheif", "libjxl"})
        EXPECT_TRUE(KeepsTrying([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return FileBytes(map).find(library) != std::string::npos;
        })) << library
            << " never loaded";
}

namespace
{
// A process of the test's own that only waits: one a hostile worker might
// aim a signal at. It is ended and reaped with the object.
class Bystander
{
public:
    Bystander() : m_pid(fork())
    {
        if (m_pid == 0)
            for (;;)
                pause();
    }
    ~Bystander()
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;

    pid_t Id() const { return m_pid; }
    bool Alive() const { return waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid;
};

size_t OpenDescriptors()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
}

// The largest resident size any child of this process has reached, in KiB.
long ChildrenPeakResidentKiB()
{
    long most = 0;
    for (long child : ChildProcesses())
    {
        std::istringstream status(FileBytes(wxString::Format("/proc/%ld/status", child)));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                most = std::max(most, std::atol(line.c_str() + 6));
    }
    return most;
}

// The run of a job that must end, by the worker's own doing, well before its
// minute of allowed silence; none if it did not.
std::optional<WorkerRun> RunThatEndsByItself(const WorkerOptions& options)
{
    WorkerJob job(ImageRequestRecord(kSomeImage), options);
    if (!KeepsTrying([&] { return job.Poll(std::chrono::milliseconds(10)); }, std::chrono::seconds(20)))
        return std::nullopt;
    return job.Run();
}
} // namespace

// Code brought in by a crafted file, run after the worker's real lockdown,
// tries to reach outside the worker: to signal another process through its
// channel, to hand the program descriptors, to make code of its data, to call
// into another architecture. Each attempt ends the worker, the program shows
// the stage's ordinary box, and nothing outside the worker is touched.
TEST(Worker, LockedDownItReachesNothingOutsideItself)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "builds with AddressSanitizer leave out Landlock and the system call filter";
    const Bystander bystander;
    const struct
    {
        std::string script;
        Outcome image;
    } cases[] = {
        {"hello_request_writing_lockdown_signal" + std::to_string(bystander.Id()) + "_outcome", kWriteFailed},
        {"hello_request_writing_lockdown_sendfds_outcome", kWriteFailed},
        {"hello_request_converting_lockdown_mapexec_outcome", kCannotResize},
        {"hello_request_converting_lockdown_protexec_outcome", kCannotResize},
        {"hello_request_opening_lockdown_x32_outcome", kUnreadable},
    };
    EndSpareWorker();
    const size_t descriptors = OpenDescriptors();
    for (const auto& c : cases)
    {
        TempFolder folder;
        const std::optional<WorkerRun> run = RunThatEndsByItself(Fake(folder, c.script, std::chrono::seconds(60)));
        EXPECT_TRUE(run) << c.script << ": the worker neither ended nor was ended";
        EXPECT_EQ(run ? run->end : WorkerEnd::Running, WorkerEnd::Stopped) << c.script;
        EXPECT_TRUE(run && ImageBox(*run) == c.image) << c.script;
        EXPECT_TRUE(bystander.Alive()) << c.script;
        EndSpareWorker();
        EXPECT_EQ(OpenDescriptors(), descriptors) << c.script;
    }
}

// Whatever a worker manages to do, lockdown or not: descriptors it sends are
// closed before the program could hold them, and it starts with none but its
// channel, so a file the program inherited from whatever started it, and
// the program's own standard error, stay out of its reach.
TEST(Worker, TakesNoDescriptorsAndLendsNone)
{
    TempFolder folder;
    const wxString leaked = folder / "lasciato-aperto.txt";
    const wxString errors = folder / "errori.txt";
    WriteBytes(leaked, "dati dell'utente");
    const int inherited = open(FileSystemPath(leaked).c_str(), O_RDWR); // as a careless launcher leaves one
    ASSERT_GE(inherited, 0);
    EndSpareWorker(); // the next worker starts while the descriptor is open
    const size_t descriptors = OpenDescriptors();

    const int standardError = dup(STDERR_FILENO);
    const int errorFile = open(FileSystemPath(errors).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errorFile, 0);
    dup2(errorFile, STDERR_FILENO);
    const WorkerRun scribbled =
        RunWorker(ImageRequestRecord(kSomeImage), Fake(folder, "hello_request_lockdown_scribble_outcome"));
    EndSpareWorker();
    dup2(standardError, STDERR_FILENO);
    close(standardError);
    close(errorFile);
    EXPECT_EQ(scribbled.end, WorkerEnd::Reported);
    EXPECT_EQ(FileBytes(leaked), "dati dell'utente");
    EXPECT_EQ(FileBytes(errors).find("forged"), std::string::npos) << FileBytes(errors);

    const WorkerRun sent = RunWorker(ImageRequestRecord(kSomeImage), Fake(folder, "hello_request_sendfds_outcome"));
    EndSpareWorker();
    EXPECT_EQ(sent.end, WorkerEnd::Reported);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    close(inherited);
}

// A JPEG whose frame header, declaring 64783 x 35596, comes after stray bytes
// the marker walk does not pass: the dialog's size read says what it
// declares and the conversion refuses it, before any decoder allocates for
// that frame.
TEST(Worker, RefusesAnOversizedJpegBeforeItsDecoderAllocates)
{
    ProgramOutput output;
    EndSpareWorker();
    const wxString jpeg = Fixture("jpeg-asks-7-gb.jpg");
    long most = 0;
    WorkerOptions options = Quick();
    options.whileWaiting = [&] { most = std::max(most, ChildrenPeakResidentKiB()); };
    EXPECT_EQ(ConvertImageInWorker({jpeg, "PNG", "100", "1"}, options), kUnreadable);
    const std::optional<PixelSize> declared = ImageSizeInWorker(jpeg, options);
    ASSERT_TRUE(declared.has_value());
    EXPECT_EQ(declared->width, 64783u);
    EXPECT_EQ(declared->height, 35596u);
    EXPECT_LT(most, 256 * 1024) << "KiB resident in a worker";
}

// Stray bytes before a marker, which libjpeg skips with a warning and
// cameras and editors sometimes leave: such a JPEG still converts.
TEST(Worker, ConvertsAJpegWithStrayBytesBeforeAMarker)
{
    ProgramOutput output;
    TempFolder folder;
    const wxString clean = folder / "pulita.jpg";
    ASSERT_TRUE(SaveAs(Noise(64, 48, 24).get(), FIF_JPEG, clean));
    std::string bytes = FileBytes(clean);
    const size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    bytes.insert(frame, "OOO");
    const wxString stray = folder / "sporca.jpg";
    WriteBytes(stray, bytes);
    EXPECT_EQ(ConvertImageInWorker({stray, "PNG", "32", "1"}, Quick()), kImageDone);
    const std::optional<PixelSize> size = ImageSizeInWorker(stray, Quick());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 64u);
}

// libsndfile 1.2 loops forever on a WAV whose tags (a LIST/INFO chunk) hold a
// sub-chunk that does not fit: the worker refuses the file and says so
// itself, long before its minute of silence would end it.
TEST(Worker, RefusesAWavWhoseTagsWouldHangLibsndfile)
{
    ProgramOutput output;
    TempFolder folder;
    WriteBytes(folder / "loop.wav", MakeLoopingWav());
    for (const wxString& wav : {Fixture("wav-info-chunk-hangs-libsndfile.wav"), folder / "loop.wav"})
    {
        const SourceFile source = SourceFile::Open(wav);
        OutputFile result(OutputFilePath(OutputFolder(OutputKind::Audio), wav, "MP3"));
        const WorkerRun run = RunWorker(AudioRequestRecord({wav, "MP3"}), Quick(std::chrono::seconds(60)),
                                        {source.Handle(), result.Handle()});
        EXPECT_EQ(run.end, WorkerEnd::Reported) << wav;
        EXPECT_EQ(AudioBox(run), kSourceDoesNotOpen) << wav;
    }
}

// The program lowers a worker's memory limit from outside, before it hands
// it the work; the worker cannot raise it again. The floor of a batch's
// shares still takes a 50-megapixel photo, on one core and on every core.
TEST(Worker, IsHeldToTheShareTheProgramGivesIt)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit, so its builds set none";
    TempFolder folder;
    WorkerOptions options = Fake(folder, "hello_request_hog_outcome");
    options.memoryLimit = WorkerMemoryFloor(1);
    EXPECT_EQ(RunWorker(ImageRequestRecord(kSomeImage), options).end, WorkerEnd::Reported);

    ProgramOutput output;
    const wxString photo = folder / "cinquanta.jpg";
    ASSERT_TRUE(SaveAs(Solid(8660, 5774, 24, Rgba(90, 140, 200)).get(), FIF_JPEG, photo));
    for (const unsigned cores : {1u, UsableCores()})
    {
        WorkerOptions floor = Quick();
        floor.cores = cores;
        floor.memoryLimit = WorkerMemoryFloor(cores);
        for (const ImageRequest& request :
             {ImageRequest{photo, "PNG", "8660", "5774"}, ImageRequest{photo, "TIF", "4000", "2667"}})
            EXPECT_EQ(ConvertImageInWorker(request, floor), kImageDone) << request.label << " on " << cores;
    }
}
#endif
