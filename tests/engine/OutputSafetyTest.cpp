// A conversion never loses a file it did not make and never reports a file it
// did not finish: the earlier result stays byte for byte when a conversion
// fails, nothing but the finished result ever appears in the output folder,
// and only regular files are read.

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FileSystemSituations.h"
#endif

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include <wx/filename.h>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "InProcessConversion.h"
#include "image/ImageFormats.h"

using namespace fixtures;

namespace
{
using expected::audio::DestinationDoesNotOpen;
const Outcome& kImageDone = expected::image::kConverted;
const Outcome& kWriteFailed = expected::image::kWriteFailed;
const Outcome& kCannotResize = expected::image::kCannotResize;
const Outcome& kImageUnreadable = expected::image::kUnreadableSource;
const Outcome& kAudioUnreadable = expected::audio::kSourceDoesNotOpen;

// One conversion of either kind into a base folder (its Conversioni/<kind>).
struct Job
{
    OutputKind kind;
    const char* source; // file name inside the test's source folder
    const char* label;
    const char* width; // images only

    wxString ResultName() const { return wxFileName(source).GetName() + "." + wxString(label).Lower(); }

    Outcome Run(const wxString& sourceFolder, const wxString& base) const
    {
        const OutputFolderRule rule = [&](OutputKind k) { return OutputFolderIn(base + "/", k); };
        const wxString path = sourceFolder + "/" + source;
        if (kind == OutputKind::Audio)
            return ConvertAudio({path, label}, rule);
        return ConvertImage({path, label, width, "1"}, rule);
    }
};

class OutputSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wxFileName::Mkdir(m_folder / "sorgenti", 0777, wxPATH_MKDIR_FULL);
        ASSERT_TRUE(SaveAs(Noise(1500, 1000, 24).get(), FIF_PNG, Source("rumore.png")));
        ASSERT_TRUE(WriteSound(Source("brano.wav"), {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 * 60}));
    }

    wxString Source(const wxString& name) const { return m_folder / "sorgenti/" + name; }
    wxString Sources() const { return m_folder / "sorgenti"; }

    // Puts an earlier result at the job's output path; returns its path.
    static wxString PlaceEarlierResult(const Job& job, const wxString& base)
    {
        const wxString folder = OutputFolderIn(base + "/", job.kind);
        const wxString path = folder + "/" + job.ResultName();
        WriteBytes(path, "earlier result");
        return path;
    }

    TempFolder m_folder;
};

const Job kJobs[] = {
    {OutputKind::Images, "rumore.png", "PNG", "1500"},  {OutputKind::Images, "rumore.png", "TIF", "1500"},
    {OutputKind::Images, "rumore.png", "BMP", "1500"},  {OutputKind::Images, "rumore.png", "JPG", "1500"},
    {OutputKind::Images, "rumore.png", "WEBP", "1500"}, {OutputKind::Audio, "brano.wav", "WAV", nullptr},
    {OutputKind::Audio, "brano.wav", "OGG", nullptr},   {OutputKind::Audio, "brano.wav", "MP3", nullptr},
};
} // namespace

#ifdef __linux__
// A result the user may not write is left alone, as a plain open for writing
// would leave it: the conversion ends with its write failure.
TEST_F(OutputSafety, AReadOnlyEarlierResultIsNeitherReplacedNorRemoved)
{
    for (const Job& job : kJobs)
    {
        SCOPED_TRACE(job.ResultName().utf8_string());
        const wxString earlier = PlaceEarlierResult(job, m_folder.Path());
        {
            const ReadOnlyFile readOnly(earlier);
            ASSERT_TRUE(readOnly.Refused());

            const Outcome expected = job.kind == OutputKind::Audio
                                         ? DestinationDoesNotOpen("System error : Permission denied.", earlier)
                                         : kWriteFailed;
            EXPECT_EQ(job.Run(Sources(), m_folder.Path()), expected);
        }
        EXPECT_TRUE(FileBytes(earlier) == "earlier result");
        EXPECT_EQ(FolderEntries(wxFileName(earlier).GetPath()), std::set<std::string>{job.ResultName().utf8_string()});
        wxRemoveFile(earlier);
    }
}

// On a disk that fills up half way, every format ends with one write failure,
// including the PNG and TIFF writers that do not notice short writes
// themselves, and the earlier result stays as it was.
TEST_F(OutputSafety, AFullDiskIsAWriteFailureThatKeepsTheEarlierResult)
{
    const wxString disk = m_folder / "disco";
    // Smaller than any of the results, even a minute of sines in Ogg Vorbis.
    const SmallDisk small(disk, 64);
    if (!small.Mounted())
        GTEST_SKIP() << small.Reason();
    for (const Job& job : kJobs)
    {
        SCOPED_TRACE(job.ResultName().utf8_string());
        const wxString earlier = PlaceEarlierResult(job, disk);
        EXPECT_EQ(job.Run(Sources(), disk), kWriteFailed);
        EXPECT_TRUE(FileBytes(earlier) == "earlier result");
        EXPECT_EQ(FolderEntries(wxFileName(earlier).GetPath()), std::set<std::string>{job.ResultName().utf8_string()});
        wxRemoveFile(earlier);
    }
}

// A link at the result's name is replaced by the result; what it led to is
// never written through.
TEST_F(OutputSafety, ALinkAtTheResultsNameIsReplacedNotWrittenThrough)
{
    const wxString target = m_folder / "altrove.png";
    WriteBytes(target, "someone else's file");
    const Job jobs[] = {{OutputKind::Images, "rumore.png", "PNG", "30"},
                        {OutputKind::Audio, "brano.wav", "WAV", nullptr}};
    for (const Job& job : jobs)
    {
        const wxString result = OutputFolderIn(m_folder.Path() + "/", job.kind) + "/" + job.ResultName();
        for (const char* leadsTo : {"/dev/full", "../../altrove.png"})
        {
            SCOPED_TRACE(std::string(job.label) + " over a link to " + leadsTo);
            ASSERT_EQ(symlink(leadsTo, FileSystemPath(result).c_str()), 0);
            EXPECT_EQ(job.Run(Sources(), m_folder.Path()).caption, "Completato");
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(FileSystemPath(result))));
            EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
            EXPECT_EQ(FileBytes(target), "someone else's file");
            wxRemoveFile(result);
        }
    }
}

// The result takes the permissions of the file it replaces.
TEST_F(OutputSafety, AReplacedResultKeepsItsPermissions)
{
    const Job job{OutputKind::Images, "rumore.png", "JPG", "30"};
    const wxString earlier = PlaceEarlierResult(job, m_folder.Path());
    chmod(FileSystemPath(earlier).c_str(), 0640);
    EXPECT_EQ(job.Run(Sources(), m_folder.Path()), kImageDone);
    struct stat status
    {
    };
    ASSERT_EQ(stat(FileSystemPath(earlier).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_TRUE(FileBytes(earlier) != "earlier result");
}

// A temporary left by a process that no longer runs is removed by the next
// conversion into the folder; one of a running process is not.
TEST_F(OutputSafety, TemporariesOfEndedProcessesAreRemoved)
{
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const wxString folder = OutputFolderIn(m_folder.Path() + "/", OutputKind::Images);
    const std::string stale = ".quarbo-" + std::to_string(ended) + "-0.tmp";
    const std::string running = ".quarbo-1-0.tmp";
    WriteBytes(folder + "/" + stale, "left by a killed conversion");
    WriteBytes(folder + "/" + running, "still being written");

    EXPECT_EQ((Job{OutputKind::Images, "rumore.png", "PNG", "30"}).Run(Sources(), m_folder.Path()), kImageDone);
    EXPECT_EQ(FolderEntries(folder), (std::set<std::string>{running, "rumore.png"}));
}

// A FIFO, a device or a folder is not a picture or a sound: the conversion
// says it cannot open it at once, without waiting for a writer or reading
// forever.
TEST_F(OutputSafety, OnlyRegularFilesAreRead)
{
    const wxString fifo = Source("tubo.png");
    ASSERT_EQ(mkfifo(FileSystemPath(fifo).c_str(), 0644), 0);
    wxFileName::Mkdir(Source("cartella.png"), 0777);
    // Should a library open the FIFO after all, this writer lets it go and
    // the test fails instead of hanging.
    bool released = false;
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int tick = 0; tick < 200 && !finished; ++tick)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!finished)
        {
            released = true;
            WriteBytes(fifo, "");
        }
    });
    for (const wxString& path : {fifo, Source("cartella.png"), wxString("/dev/zero")})
    {
        SCOPED_TRACE(path.utf8_string());
        const OutputFolderRule rule = [&](OutputKind k) { return OutputFolderIn(m_folder.Path() + "/", k); };
        EXPECT_EQ(ConvertImage({path, "PNG", "10", "10"}, rule), kImageUnreadable);
        EXPECT_EQ(ConvertAudio({path, "WAV"}, rule), kAudioUnreadable);
    }
    finished = true;
    watchdog.join();
    EXPECT_FALSE(released);
}

#endif // __linux__

// 1 x 100000 at width 30000 would be 3 billion pixels high, beyond what an
// image can hold: refused as a scaling that cannot be done, never written
// with some other height.
TEST_F(OutputSafety, AHeightBeyondAnyImageIsRefusedNotReplaced)
{
    ASSERT_TRUE(SaveAs(Solid(1, 100000, 24, Rgba(0x20, 0x40, 0x60)).get(), FIF_PNG, Source("colonna.png")));
    const Job job{OutputKind::Images, "colonna.png", "PNG", "30000"};
    EXPECT_EQ(job.Run(Sources(), m_folder.Path()), kCannotResize);
    EXPECT_TRUE(FolderEntries(m_folder / "Conversioni/Immagini").empty());
}

// Deep grey reduced to 8 bits keeps each pixel's value: a picture that spans
// only part of the range keeps its brightness and contrast.
TEST_F(OutputSafety, DeepGreyKeepsEachPixelsValue)
{
    constexpr unsigned kWidth = 64;
    struct Case
    {
        const char* why;
        FREE_IMAGE_TYPE type;
        FREE_IMAGE_FORMAT format;
        double low, high, scale; // source range, and its value for 255
    };
    const Case cases[] = {
        {"16-bit grey 3713..50530", FIT_UINT16, FIF_PNG, 3713, 50530, 65535},
        {"float grey 0.1..0.6", FIT_FLOAT, FIF_TIFF, 0.1, 0.6, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        FreeImageBitmap ramp(FreeImage_AllocateT(c.type, kWidth, 4));
        auto value = [&](unsigned x) { return c.low + (c.high - c.low) * x / (kWidth - 1); };
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < kWidth; ++x)
            {
                BYTE* row = FreeImage_GetScanLine(ramp.get(), y);
                if (c.type == FIT_UINT16)
                    reinterpret_cast<WORD*>(row)[x] = static_cast<WORD>(value(x));
                else
                    reinterpret_cast<float*>(row)[x] = static_cast<float>(value(x));
            }
        ASSERT_TRUE(SaveAs(ramp.get(), c.format, Source("grigio.src")));
        ASSERT_EQ((Job{OutputKind::Images, "grigio.src", "BMP", "64"}).Run(Sources(), m_folder.Path()), kImageDone);
        const FreeImageBitmap result = Load(m_folder / "Conversioni/Immagini/grigio.bmp");
        ASSERT_TRUE(result);
        for (unsigned x = 0; x < kWidth; ++x)
        {
            const double expected = value(x) / c.scale * 255.0;
            EXPECT_NEAR(PixelAt(result.get(), x, 1).rgbRed, expected, 1.0) << "x = " << x;
        }
    }
}

// The program's own handle on the output changes nothing in what the
// libraries write: each format's bytes are those of FreeImage saving the
// same picture to a file itself, with the format's own flags. (Icons, which
// hold several sizes, are put together by the program itself, and WebP is
// written through libwebp itself: see WebpWriterTest.cpp.)
TEST_F(OutputSafety, ResultsAreTheBytesTheLibraryWritesToAFile)
{
    const FreeImageBitmap picture = Noise(32, 32, 24);
    ASSERT_TRUE(SaveAs(picture.get(), FIF_PNG, Source("quadro.png")));
    const struct
    {
        const char* label;
        FREE_IMAGE_FORMAT format;
    } cases[] = {{"PNG", FIF_PNG}, {"JPG", FIF_JPEG}, {"BMP", FIF_BMP},
                 {"XPM", FIF_XPM}, {"TIF", FIF_TIFF}, {"TGA", FIF_TARGA}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Job job{OutputKind::Images, "quadro.png", c.label, "32"};
        ASSERT_EQ(job.Run(Sources(), m_folder.Path()), kImageDone);
        const wxString reference = m_folder / "riferimento";
        // A JPEG result of a source that is not a JPEG is written at quality 90.
        const int quality = c.format == FIF_JPEG ? 90 : 0;
        ASSERT_TRUE(SaveAs(picture.get(), c.format, reference, FindImageFormat(c.label)->saveFlags | quality));
        EXPECT_TRUE(FileBytes(m_folder / "Conversioni/Immagini/" + job.ResultName()) == FileBytes(reference));
    }
}
