/*
 * Checks how output paths are put together, how their folders are created and how two paths are
 * recognised as one file. Most tests work on real files in a temporary folder of their own. The
 * exception is the test of OutputFolder, which creates and deletes a Conversioni folder beside the
 * test executable and changes the working directory of the whole process, so it has to put both
 * back.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>

#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "common/NativePath.h"
#include "common/OutputPaths.h"

namespace
{
wxString U8(const char* text)
{
    // Built from a plain char pointer, a wxString would be decoded with the current locale, which
    // could garble the accented names.
    return wxString::FromUTF8(text);
}
} // namespace

TEST(OutputFilePath, ReplacesOnlyTheLastExtensionWithTheLowerCasedLabel)
{
    struct Case
    {
        const char* source;
        const char* label;
        const char* expected;
    };
    // Only what follows the last dot of the file name is replaced, so vacanze.2024.PNG keeps its
    // .2024. The leading dot of .sfondo does not start an extension, and dots in folder names do
    // not count.
    const Case cases[] = {
        {"/foto/vacanze.2024.PNG", "JPG", "vacanze.2024.jpg"},
        {"/scan/scansione", "TIFF", "scansione.tiff"},
        {"/home/.sfondo", "BMP", ".sfondo.bmp"},
        {"/musica/a.b.wav", "MP3", "a.b.mp3"},
        {"/musica/città del sole.ogg", "WAV", "città del sole.wav"},
        {"/dir.with.dots/track", "OGG", "track.ogg"},
    };
    const wxString out = NativeSeparators("/out");
    for (const Case& c : cases)
        EXPECT_EQ(OutputFilePath(out, NativeSeparators(U8(c.source)), c.label), out + wxFILE_SEP_PATH + U8(c.expected))
            << c.source;
}

TEST(OutputFolder, LiesNextToTheExecutableWhateverTheWorkingDirectory)
{
    TempFolder elsewhere;
    const wxString previous = wxGetCwd();
    wxSetWorkingDirectory(elsewhere.Path());

    const wxString expected = FolderOfExecutable() + NativeSeparators("/Conversioni/Immagini");
    // Removed first, so that finding the folder afterwards proves that this call made it.
    wxFileName::Rmdir(FolderOfExecutable() + "/Conversioni", wxPATH_RMDIR_RECURSIVE);
    EXPECT_EQ(OutputFolder(OutputKind::Images), expected);
    EXPECT_TRUE(wxFileName::DirExists(expected));
    EXPECT_FALSE(wxFileName::DirExists(elsewhere / "Conversioni"));

    // The working directory is restored before the temporary folder goes away, as some systems
    // refuse to delete a current directory. The checks above are EXPECTs, so a failure still
    // reaches this clean-up.
    wxSetWorkingDirectory(previous);
    wxFileName::Rmdir(FolderOfExecutable() + "/Conversioni", wxPATH_RMDIR_RECURSIVE);
}

TEST(OutputFolderIn, CreatesEveryMissingLevelAndKeepsWhatExists)
{
    TempFolder base;
    // The parent must end with a separator, because the folder names are appended to it directly;
    // dividing by an empty name supplies one.
    const wxString images = OutputFolderIn(base / "", OutputKind::Images);
    EXPECT_EQ(images, base / "Conversioni/Immagini");
    EXPECT_TRUE(wxFileName::DirExists(images));

    // The temporary wxFFile closes at the end of the statement, so the file is complete on disk
    // before the second call.
    wxFFile(images + "/kept.png", "w").Write("x");
    EXPECT_EQ(OutputFolderIn(base / "", OutputKind::Images), images);
    EXPECT_TRUE(wxFileName::FileExists(images + "/kept.png"));

    EXPECT_TRUE(wxFileName::DirExists(OutputFolderIn(base / "", OutputKind::Audio)));
}

// A batch's conversions each ask for the folder from their own thread, all
// at once on the first batch: each must find it made.
TEST(OutputFolderIn, IsMadeForEveryThreadThatAsksAtOnce)
{
    constexpr int kThreads = 16;
    // The race exists only while the folders are missing, so every round starts from a new, empty
    // base.
    for (int round = 0; round < 20; ++round)
    {
        TempFolder base;
        std::atomic<int> ready{0};
        std::atomic<int> found{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                // All start together, as a pool's workers do.
                ++ready;
                // Each thread waits until all 16 have been counted, which brings their calls as
                // close together as possible; yielding lets those not yet started run.
                while (ready < kThreads)
                    std::this_thread::yield();
                if (wxFileName::DirExists(OutputFolderIn(base / "", OutputKind::Images)))
                    ++found;
            });
        // Joining comes before found is read and before base and the counters, which the threads
        // use by reference, are destroyed.
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(found, kThreads) << "round " << round;
    }
}

TEST(OutputFolderIn, HandlesAccentedNamesAndSpaces)
{
    TempFolder base;
    // This parent does not exist yet either, so three levels have to be created.
    const wxString parent = base / U8("Programmi è più/");
    const wxString folder = OutputFolderIn(parent, OutputKind::Audio);
    EXPECT_EQ(folder, parent + NativeSeparators("Conversioni/Audio"));
    EXPECT_TRUE(wxFileName::DirExists(folder));
}

TEST(OutputFolderIn, ReturnsThePathEvenWhenTheFolderCannotBeMade)
{
    TempFolder base;
    // A plain file where the root folder should go blocks its creation.
    wxFFile(base / "Conversioni", "w").Write("not a folder");
    const wxString folder = OutputFolderIn(base / "", OutputKind::Images);
    EXPECT_EQ(folder, base / "Conversioni/Immagini");
    // The returned path alone does not show that the folder exists; callers have to check that
    // separately.
    EXPECT_FALSE(wxFileName::DirExists(folder));
}

TEST(OutputFolderMade, SaysWhetherTheFolderCouldBeMade)
{
    TempFolder base;
    EXPECT_TRUE(OutputFolderMade(OutputFolderIn(base / "", OutputKind::Audio)));
    wxFFile(base / "bloccata", "w").Write("not a folder");
    // The parent itself is a plain file here, so no folder can be made beneath it.
    EXPECT_FALSE(OutputFolderMade(OutputFolderIn(base / "bloccata/", OutputKind::Images)));
}

TEST(IsSameFile, ComparesIdentityNotSpelling)
{
    TempFolder folder;
    const wxString file = folder / U8("brano è.wav");
    wxFFile(file, "w").Write("data");
    wxFFile(folder / "other.wav", "w").Write("data");
    // The folder must really exist, since POSIX systems resolve sub/.. through the file system.
    ASSERT_TRUE(wxFileName::Mkdir(folder / "sub"));

    EXPECT_TRUE(IsSameFile(file, folder / U8("sub/../brano è.wav")));
    // Both files hold the same four bytes, so equal content must not count as identity.
    EXPECT_FALSE(IsSameFile(file, folder / "other.wav"));
    EXPECT_FALSE(IsSameFile(file, folder / "missing.wav"));

    // Where no link can be made, this check is skipped rather than failed.
    if (MakeLink(file, folder / "link.wav"))
    {
        EXPECT_TRUE(IsSameFile(folder / "link.wav", file));
    }
}
