// A picked folder's files, found one at a time: hidden entries skipped,
// links never followed out of the folder, unreadable subfolders named.

#include <gtest/gtest.h>

#ifdef __linux__
#include "FileSystemSituations.h"
#endif

#include <string>
#include <vector>

#include <wx/filename.h>

#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "common/BatchSources.h"
#include "common/FolderWalk.h"
#include "image/ImageFormats.h"

namespace
{
// A subfolder as these tests write it, with "/".
std::string Slashed(wxString subfolder)
{
    subfolder.Replace(wxString(wxFILE_SEP_PATH), "/");
    return subfolder.utf8_string();
}

// Every file a walk gives, as "<subfolder>|<name>", in the order given.
std::vector<std::string> Walked(FolderWalk& walk)
{
    std::vector<std::string> found;
    while (const std::optional<FolderWalk::Found> file = walk.Next())
        found.push_back(Slashed(file->subfolder) + "|" + wxFileName(file->path).GetFullName().utf8_string());
    return found;
}

void Make(const TempFolder& folder, const std::vector<const char*>& files)
{
    for (const char* file : files)
    {
        const wxFileName name(folder / file);
        wxFileName::Mkdir(name.GetPath(), 0777, wxPATH_MKDIR_FULL);
        WriteBytes(name.GetFullPath(), "x");
    }
}
} // namespace

TEST(FolderWalk, GivesTheWantedFilesFolderByFolderSkippingHiddenOnes)
{
    TempFolder folder;
    Make(folder, {"Foto/b.png", "Foto/a.jpg", "Foto/note.txt", "Foto/.nascosta.png", "Foto/.cartella/dentro.png",
                  "Foto/viaggio/z.png", "Foto/viaggio/mare/onda.tif", "Foto/archivio/vecchia.bmp", "Foto/vuota/x.txt"});
    FolderWalk walk(folder / "Foto", IsImageFileName);
    const std::vector<std::string> expected = {
        "Foto|a.jpg", "Foto|b.png", "Foto/archivio|vecchia.bmp", "Foto/viaggio|z.png", "Foto/viaggio/mare|onda.tif",
    };
    EXPECT_EQ(Walked(walk), expected);
    EXPECT_TRUE(walk.Unreadable().empty());
}

TEST(FolderWalk, FollowsNoLinkOutOfTheFolder)
{
    TempFolder folder;
    Make(folder, {"Foto/a.png", "fuori/altrove.png", "fuori/sotto/b.png"});
    const bool links = MakeLink(folder / "fuori/altrove.png", folder / "Foto/verso-fuori.png") &&
                       MakeLink(folder / "fuori", folder / "Foto/cartella-fuori") &&
                       MakeLink(folder / "Foto/a.png", folder / "Foto/copia.png") &&
                       MakeLink(folder / "Foto", folder / "Foto/cerchio");
    if (!links)
        GTEST_SKIP() << "this system makes no links";
    FolderWalk walk(folder / "Foto", IsImageFileName);
    // A link to a file inside counts under its own name; to a folder, never.
    const std::vector<std::string> expected = {"Foto|a.png", "Foto|copia.png"};
    EXPECT_EQ(Walked(walk), expected);
}

#ifdef __linux__
TEST(FolderWalk, NamesTheSubfoldersItCannotRead)
{
    TempFolder folder;
    Make(folder, {"Foto/a.png", "Foto/z/b.png"});
    const UnreadableFolder closed(folder / "Foto/chiusa");
    ASSERT_TRUE(closed.Refused());
    FolderWalk walk(folder / "Foto", IsImageFileName);
    const std::vector<std::string> expected = {"Foto|a.png", "Foto/z|b.png"};
    EXPECT_EQ(Walked(walk), expected);
    ASSERT_EQ(walk.Unreadable().size(), 1u);
    EXPECT_EQ(walk.Unreadable().front(), folder / "Foto/chiusa");
}
#endif

// Picked files stay as they are, picked folders give their files in their
// place, each under its own name.
TEST(BatchSources, PutsEachPickedFoldersFilesInItsPlace)
{
    TempFolder folder;
    Make(folder, {"uno.png", "Foto/a.png", "Altre/Foto/b.png"});
    wxArrayString picked;
    for (const char* path : {"Foto", "uno.png", "Altre/Foto", "assente.png"})
        picked.push_back(folder / path);
    BatchSources sources(picked, IsImageFileName);
    std::vector<std::string> found;
    while (const std::optional<BatchSources::Source> source = sources.Next())
        found.push_back(Slashed(source->subfolder) + "|" + wxFileName(source->path).GetFullName().utf8_string());
    // A file that is gone stays, for its conversion to say so.
    const std::vector<std::string> expected = {"Foto|a.png", "|uno.png", "Foto|b.png", "|assente.png"};
    EXPECT_EQ(found, expected);
}
