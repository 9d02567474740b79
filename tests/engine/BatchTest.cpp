/*
 * Checks how a batch of files settles its output names and what it tells the user. The first two
 * tests feed source paths in order to an OutputNames, which remembers the names already given out,
 * so the outcome depends on the order of the calls. The others hand lists of per-file results to
 * BatchTexts and compare the Italian texts word for word.
 */
#include <gtest/gtest.h>

#include "ExpectedOutcomes.h"
#include "common/Batch.h"

namespace
{
wxArrayString Paths(std::initializer_list<const char*> paths)
{
    wxArrayString result;
    // The literals are UTF-8, and "città" has a letter outside ASCII: a plain conversion to
    // wxString would depend on the locale.
    for (const char* path : paths)
        result.push_back(wxString::FromUTF8(path));
    return result;
}
} // namespace

TEST(Batch, AFileWhoseOutputNameAnEarlierOneTakesIsNotConverted)
{
    struct Case
    {
        const char* what;
        wxArrayString paths;
        const char* label;
        // One entry per path, in the same order; true means an earlier path already holds the
        // output name.
        std::vector<bool> taken;
    };
    const Case cases[] = {
        {"different names", Paths({"/a/mare.png", "/a/monti.png"}), "JPG", {false, false}},
        {"same name in two folders", Paths({"/a/mare.png", "/b/mare.png"}), "JPG", {false, true}},
        {"same name, another extension",
         Paths({"/a/mare.png", "/a/mare.bmp", "/a/mare.tif"}),
         "PNG",
         {false, true, true}},
        {"only the last extension goes", Paths({"/a/mare.2024.png", "/a/mare.png"}), "JPG", {false, false}},
        {"the same file twice", Paths({"/a/città.png", "/a/città.png"}), "WEBP", {false, true}},
    };
    for (const Case& c : cases)
    {
        // A new OutputNames per case: names kept from the first case would make /a/mare.png count
        // as taken in the second.
        OutputNames names(c.label);
        std::vector<bool> taken;
        // Take returns true when the name was still free, hence the negation. The folder is empty
        // for every path, so /a/mare.png and /b/mare.png compete for one name.
        for (const wxString& path : c.paths)
            taken.push_back(!names.Take(wxString(), path));
        EXPECT_EQ(taken, c.taken) << c.what;
    }
}

// In a walked folder's tree, a name is taken folder by folder.
TEST(Batch, AnOutputNameIsTakenOnlyInItsOwnFolder)
{
    OutputNames names("PNG");
    EXPECT_TRUE(names.Take("Foto", "/a/Foto/mare.jpg"));
    EXPECT_TRUE(names.Take(wxString("Foto") + wxFILE_SEP_PATH + "2024", "/a/Foto/2024/mare.jpg"));
    EXPECT_TRUE(names.Take(wxString(), "/b/mare.jpg"));
    // mare.bmp and the earlier mare.jpg would both become mare.png in Foto, so the second is
    // refused.
    EXPECT_FALSE(names.Take("Foto", "/a/Foto/mare.bmp"));
}

TEST(Batch, SummaryCountsTheConvertedAndListsTheFailures)
{
    const Outcome ok = expected::audio::kConverted;
    const Outcome bad = expected::audio::kSourceDoesNotOpen;
    const std::vector<FileResult> twoOfThree = {{"/a/uno.wav", ok}, {"/a/due.wav", bad}, {"/a/tre.wav", ok}};
    // An empty outcome stands for a file that had not ended when the batch was cancelled; it is
    // neither converted nor listed as failed.
    const std::vector<FileResult> oneStopped = {{"/a/uno.wav", ok}, {"/a/due.wav", std::nullopt}};
    const std::vector<FileResult> noneDone = {{"/a/uno.wav", std::nullopt}, {"/a/due.wav", std::nullopt}};

    struct Case
    {
        const char* what;
        std::vector<FileResult> results;
        bool cancelled;
        Outcome summary;
    };
    const Case cases[] = {
        {"a failure listed by name",
         twoOfThree,
         false,
         {"Attenzione",
          expected::WithFolderSeparators(
              "2 file audio su 3 convertiti e salvati nella cartella Conversioni/Audio.\n\nNon convertiti:\n"
              "due.wav: Impossibile aprire il file di origine."),
          wxICON_WARNING}},
        {"one converted before the cancel",
         oneStopped,
         true,
         {"Annullato",
          expected::WithFolderSeparators(
              "Conversione annullata. 1 file audio su 2 convertito e salvato nella cartella Conversioni/Audio. "
              "Gli altri file non sono stati salvati."),
          wxICON_INFORMATION}},
        {"cancelled before any ended",
         noneDone,
         true,
         {"Annullato", wxString::FromUTF8("Conversione annullata: nessun file è stato salvato."), wxICON_INFORMATION}},
    };
    // Comparing whole Outcomes checks the title and the icon along with the text.
    for (const Case& c : cases)
        EXPECT_EQ(BatchTexts::Summary(kAudioBatch, c.results, c.cancelled), c.summary) << c.what;
}

TEST(Batch, ImageSummarySpeaksOfImages)
{
    // One converted out of two also tests the singular, "convertita e salvata".
    const std::vector<FileResult> one = {{"/a/x.png", expected::image::kConverted},
                                         {"/a/y.png", expected::image::kUnreadableSource}};
    EXPECT_EQ(BatchTexts::Summary(kImageBatch, one, false).text,
              expected::WithFolderSeparators(
                  "1 immagine su 2 convertita e salvata nella cartella Conversioni/Immagini.\n\nNon convertiti:\n"
                  "y.png: ") +
                  expected::image::kUnreadableSource.text);
    // A single file is shown by its name without the folder, several by their count.
    EXPECT_EQ(BatchTexts::Selection(Paths({"/a/x.png"})), "x.png");
    EXPECT_EQ(BatchTexts::Selection(Paths({"/a/x.png", "/b/y.png", "/c/z.png"})), "3 file selezionati");
    EXPECT_EQ(BatchTexts::Position(3, 10), "3 di 10 completati");
}
