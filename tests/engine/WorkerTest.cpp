#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "AudioFixtures.h"
#include "ChildProcesses.h"
#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "MisbehavingFiles.h"
#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "audio/AudioConversion.h"
#include "common/WorkerClient.h"
#include "common/WorkerProcess.h"
#include "image/ImageConversion.h"

using namespace fixtures;

namespace
{
OutputFolderRule FolderIn(const TempFolder& folder)
{
    return [&folder](const wxString& kind) { return OutputFolderIn(folder.Path() + "/", kind); };
}

WorkerOptions Quick(std::chrono::milliseconds inactivity = std::chrono::seconds(20))
{
    WorkerOptions options;
    options.inactivityLimit = inactivity;
    return options;
}

// A worker that hangs is ended after this long without news. It is also all
// the time a stand-in worker has to start and say hello, so it leaves room
// for a loaded machine and a sanitized build.
constexpr std::chrono::milliseconds kStuckAfter{1000};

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
    "Errore",
    "Impossibile avviare la conversione: manca il programma convertitore-quarbo-worker accanto al programma.",
    wxICON_ERROR};
const Outcome kWorkerUnusable{"Errore",
                              wxString::FromUTF8("Impossibile avviare la conversione: il programma "
                                                 "convertitore-quarbo-worker accanto al programma non si avvia "
                                                 "o è di un'altra versione."),
                              wxICON_ERROR};
const Outcome kFakeDone{"Completato", "finto", wxICON_INFORMATION};

const ImageRequest kSomeImage{"/foto.png", "JPG", "10", "10"};
const AudioRequest kSomeSound{"/canto.wav", "MP3"};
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
        {"a known kind with a field too few", EncodeRecord({"outcome", "Completato", "x"})},
        {"an empty record", "\n"},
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
        {"hello_request_converting_outcome", WorkerEnd::Reported, kFakeDone, kFakeDone},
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
        const WorkerOptions options = Fake(folder, c.script);
        // One run, read as each procedure reads it: the stand-in does not
        // care which request it was given.
        const WorkerRun run = RunWorker(ImageRequestRecord(kSomeImage), options);
        EXPECT_EQ(run.end, c.end) << c.script;
        EXPECT_EQ(SuperviseConversion(run, ImageFailureAt), c.image)
            << c.script;
        EXPECT_EQ(SuperviseConversion(run, AudioFailureAt), c.audio)
            << c.script;
    }
}

TEST(Worker, IsHeldToItsMemoryLimit)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit, so its builds set none";
#endif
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

    EXPECT_EQ(ConvertImageInWorker(kSomeImage, Fake(folder, "silent")), kWorkerUnusable) << "a program that says nothing";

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
    EXPECT_FALSE(killed.Run().outcome.has_value());
    EXPECT_FALSE(cancelled.Finished());

    cancelled.Cancel();
    EXPECT_TRUE(cancelled.Finished());
    EXPECT_EQ(cancelled.Run().end, WorkerEnd::Cancelled);
    EXPECT_FALSE(cancelled.Run().outcome.has_value());

    ASSERT_TRUE(KeepsTrying([&] { return finished.Poll(std::chrono::milliseconds(10)); }));
    EXPECT_EQ(finished.Run().end, WorkerEnd::Reported);
    EXPECT_EQ(finished.Run().outcome, kFakeDone);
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

#ifdef __linux__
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
#endif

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
    constexpr std::int64_t kFrames = 44100 * 60;
    ASSERT_TRUE(WriteSound(song, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, kFrames}));

    const auto began = std::chrono::steady_clock::now();
    std::unique_ptr<WorkerProcess> worker = WorkerProcess::Start(FileSystemPath(WorkerExecutable()));
    ASSERT_TRUE(worker);
    ASSERT_TRUE(worker->Send(EncodeRecord(AudioRequestRecord({song, "WAV"}))));
    RecordReader reader;
    std::vector<Record> records;
    for (ChannelRead read = ChannelRead::Data; read != ChannelRead::Closed;)
    {
        ASSERT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60));
        std::string bytes;
        read = worker->Receive(bytes, std::chrono::milliseconds(100));
        ASSERT_NE(read, ChannelRead::Failed);
        reader.Feed(bytes);
        while (std::optional<Record> record = reader.Next())
            records.push_back(*record);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    ASSERT_GE(records.size(), 4u); // hello, stages, outcome
    EXPECT_EQ(OutcomeFromRecord(records.back()), kAudioDone);
    std::vector<Record> stages;
    for (const Record& record : records)
        if (StageFromRecord(record))
            stages.push_back(record);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(StageFromRecord(stages.back()), Stage::Writing);
    EXPECT_EQ(AmountFromRecord(stages.back()).done, kFrames);
    EXPECT_EQ(AmountFromRecord(stages.back()).total, kFrames);
    // Opening, the first of writing, one every twentieth of a second and the
    // last one kept back.
    EXPECT_LE(static_cast<double>(stages.size()), 3 + 20 * seconds) << "in " << seconds << " s";
}

TEST(Worker, KilledDuringTheCopyLeavesNoOutputAndReportsTheWrite)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString song = folder / "interrotto.wav";
    ASSERT_TRUE(WriteSound(song, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 30}));
    const AudioRequest request{song, "MP3"};

    // Ended as soon as it says it writes: the rest of the copy takes far longer.
    WorkerJob job(AudioRequestRecord(request), Quick());
    ASSERT_TRUE(KeepsTrying([&] { return job.Poll(std::chrono::milliseconds(10)) || job.Run().wroteOutput; }));
    ASSERT_FALSE(job.Finished());
    EndProcess(job.ProcessId());
    ASSERT_TRUE(KeepsTrying([&] { return job.Poll(std::chrono::milliseconds(10)); }));
    EXPECT_EQ(SuperviseConversion(job.Run(), AudioFailureAt), kWriteFailed);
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
        {"Audio", "interrotto.mp3", [&](const WorkerOptions& o) { return ConvertAudioInWorker({song, "MP3"}, o); }},
        {"Immagini", "interrotto.png",
         [&](const WorkerOptions& o) { return ConvertImageInWorker({picture, "PNG", "4000", "1"}, o); }},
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
        {"foto.png", Size(300, 200)}, {"loop.xbm", std::nullopt},  {"tubo.png", std::nullopt},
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

    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Audio", "loop.mp3")));
    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Immagini", "loop.jpg")));
    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Immagini", "crash.png")));
    EXPECT_EQ(FileBytes(folder / "loop.wav"), MakeLoopingWav());
}
