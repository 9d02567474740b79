#pragma once

#include <gtest/gtest.h>

#include <wx/filename.h>

#include "ImageFixtures.h"
#include "TempFolder.h"
#include "common/OutputPaths.h"
#include "image/ImageConversion.h"

namespace fixtures
{
// Tests that convert pictures into a folder of their own and look at the
// scaled pixels themselves, through a lossless 24-bit BMP.
class BmpResultTest : public ::testing::Test
{
protected:
    // The result of converting `source` to a BMP `width` pixels wide.
    FreeImageBitmap ConvertToBmp(const wxString& source, int width)
    {
        const Outcome outcome =
            ConvertImage({source, "BMP", wxString::Format("%d", width), "1"},
                         [this](const wxString& kind) { return OutputFolderIn(m_folder.Path() + "/", kind); });
        EXPECT_EQ(outcome.icon, wxICON_INFORMATION) << outcome.text;
        return Load(m_folder / "Conversioni/Immagini/" + wxFileName(source).GetName() + ".bmp");
    }

    TempFolder m_folder;
};
} // namespace fixtures
