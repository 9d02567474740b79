#pragma once

#include <gtest/gtest.h>

#include <wx/filename.h>

#include "ImageFixtures.h"
#include "TempFolder.h"
#include "common/OutputPaths.h"
#include "InProcessConversion.h"

namespace fixtures
{
// Tests that convert pictures into a folder of their own and look at the
// scaled pixels themselves, through a lossless 24-bit BMP.
class BmpResultTest : public ::testing::Test
{
protected:
    // The result of converting `source` to a BMP `width` pixels wide.
    FreeImageBitmap ConvertToBmp(const wxString& source, int width) { return ConvertTo(source, "BMP", width); }

    // The result of converting `source` to `label` (its extension in
    // capitals) `width` pixels wide.
    FreeImageBitmap ConvertTo(const wxString& source, const wxString& label, int width)
    {
        const Outcome outcome =
            ConvertImage({source, label, wxString::Format("%d", width), "1"},
                         [this](OutputKind kind) { return OutputFolderIn(m_folder.Path() + "/", kind); });
        EXPECT_EQ(outcome.icon, wxICON_INFORMATION) << outcome.text;
        return Load(m_folder / "Conversioni/Immagini/" + wxFileName(source).GetName() + "." + label.Lower());
    }

    TempFolder m_folder;
};
} // namespace fixtures
