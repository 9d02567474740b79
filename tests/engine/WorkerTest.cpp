#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include <wx/filename.h>

#include "AudioFixtures.h"
#include "ImageFixtures.h"
#include "MisbehavingFiles.h"
#include "FileSystemSituations.h"
#include "TempFolder.h"
#include "audio/AudioConversion.h"
#include "common/WorkerClient.h"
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

const Outcome kAudioDone{"Completato", "Audio convertito con successo e salvato nella cartella Conversioni/Audio.",
                         wxICON_INFORMATION};
const Outcome kImageDone{"Completato",
                         "Immagine convertita con successo e salvata nella cartella Conversioni/Immagini.",
                         wxICON_INFORMATION};
} // namespace

void PrintTo(const Outcome& outcome, std::ostream* out);

TEST(WorkerProtocol, CarriesAnyTextWholeHoweverTheBytesArrive)
{
    const Record sent = {"image", wxString::FromUTF8("/foto/città:\n12 3/x.png").utf8_string(), "", "7:\n"};
    const std::string bytes = EncodeRecord(sent) + EncodeRecord({"stage", "writing"});

    RecordReader reader;
    std::vector<Record> received;
    for (char byte : bytes)
    {
        reader.Feed(&byte, 1);
        while (std::optional<Record> record = reader.Next())
            received.push_back(*record);
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], sent);
    EXPECT_EQ(StageFromRecord(received[1]), Stage::Writing);
    EXPECT_FALSE(reader.Malformed());

    RecordReader garbage;
    garbage.Feed("x7:outcome\n", 11);
    EXPECT_FALSE(garbage.Next().has_value());
    EXPECT_TRUE(garbage.Malformed());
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
    EXPECT_EQ(ConvertImageInWorker({"", "PNG", "1", "1"}, Quick()),
              (Outcome{"Attenzione", "Seleziona prima un file da convertire", wxICON_WARNING}));
    EXPECT_EQ(ConvertAudioInWorker({"/nessuno/qui.wav", "WAV"}, Quick()),
              (Outcome{"Errore", "Impossibile aprire il file di origine.", wxICON_ERROR}));
    // The folder is made before the source is opened, by the worker.
    EXPECT_TRUE(wxFileName::DirExists(ProgramOutput::Root() + "/Audio"));
}

TEST(Worker, ThatCannotStartEndsInTheOpeningStage)
{
    WorkerOptions missing = Quick();
    missing.executable = "/nessun/lavoratore";
    EXPECT_EQ(ConvertImageInWorker({"/a.png", "PNG", "10", "10"}, missing).text,
              "Formato del file originale non riconosciuto o impossibile da caricare.");
    EXPECT_EQ(ConvertAudioInWorker({"/a.wav", "MP3"}, missing).text, "Impossibile aprire il file di origine.");

    TempFolder folder;
    WorkerOptions notExecutable = Quick();
    notExecutable.executable = folder / "worker";
    WriteBytes(notExecutable.executable, "#!/bin/sh\n");
    EXPECT_EQ(ConvertAudioInWorker({"/a.wav", "MP3"}, notExecutable).text, "Impossibile aprire il file di origine.");
}

// Each block written is news: a copy far longer than the inactivity limit
// goes through as long as it moves.
TEST(Worker, LongCopyThatKeepsReportingIsNeverEnded)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString song = folder / "lungo.wav";
    ASSERT_TRUE(WriteSound(song, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 30}));
    EXPECT_EQ(ConvertAudioInWorker({song, "OGG"}, Quick(std::chrono::milliseconds(250))), kAudioDone);
    EXPECT_EQ(SoundInfo(ProgramOutput::File("Audio", "lungo.ogg")).frames, 44100 * 30);
}

// A worker killed while it writes, for each kind of output: the user hears
// of a failed write, the earlier result stays as it was, no part of the new
// one is left, and the next conversion goes on as usual.
TEST(Worker, KilledWhileWritingKeepsTheEarlierResultAndLeavesNothingElse)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString song = folder / "interrotto.wav";
    ASSERT_TRUE(WriteSound(song, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 120}));
    const wxString picture = folder / "interrotto.tif";
    ASSERT_TRUE(SaveAs(Noise(4000, 3000, 24).get(), FIF_TIFF, picture));
    const Outcome writeFailed{"Errore", "Errore durante la scrittura del file convertito.", wxICON_ERROR};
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
        EXPECT_EQ(c.convert(options), writeFailed);
        EXPECT_TRUE(killed);
        EXPECT_EQ(FileBytes(outputFolder + "/" + c.result), "earlier result");
        EXPECT_EQ(FolderEntries(outputFolder), std::set<std::string>{c.result});

        EXPECT_EQ(c.convert(Quick()).caption, "Completato");
        EXPECT_EQ(FolderEntries(outputFolder), std::set<std::string>{c.result});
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
    const Outcome unreadable{"Errore", "Formato del file originale non riconosciuto o impossibile da caricare.",
                             wxICON_ERROR};
    const auto shortWait = Quick(std::chrono::milliseconds(1500));

    EXPECT_EQ(ConvertAudioInWorker({folder / "loop.wav", "MP3"}, shortWait),
              (Outcome{"Errore", "Impossibile aprire il file di origine.", wxICON_ERROR}));
    EXPECT_EQ(ConvertImageInWorker({folder / "loop.png", "JPG", "10", "10"}, shortWait), unreadable);
    EXPECT_EQ(ConvertImageInWorker({folder / "crash.cut", "PNG", "100", "1"}, Quick()), unreadable);

    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Audio", "loop.mp3")));
    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Immagini", "loop.jpg")));
    EXPECT_FALSE(wxFileName::FileExists(ProgramOutput::File("Immagini", "crash.png")));
    EXPECT_EQ(FileBytes(folder / "loop.wav"), MakeLoopingWav());
}
