// A result carries its source's dates, not the time of its conversion: set
// by the program on its own handle, whatever the worker did.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <filesystem>

#include <wx/filename.h>

#include "AudioFixtures.h"
#include "ExpectedOutcomes.h"
#include "ImageFixtures.h"
#include "TempFolder.h"
#include "audio/AudioJob.h"
#include "common/NativePath.h"
#include "image/ImageJob.h"

namespace
{
// A day long past, to the nanosecond where the file system keeps that much.
std::filesystem::file_time_type LongAgo()
{
    return std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 9) -
           std::chrono::nanoseconds(123456789);
}

std::filesystem::file_time_type ModifiedAt(const wxString& path)
{
    return std::filesystem::last_write_time(FileSystemPath(path));
}

#ifdef _WIN32
// A file's creation time, as Explorer shows it.
ULONGLONG CreatedAt(const wxString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.wc_str(), GetFileExInfoStandard, &data);
    return (ULONGLONG{data.ftCreationTime.dwHighDateTime} << 32) | data.ftCreationTime.dwLowDateTime;
}

// Sets a file's creation time to its modification time, far in the past too.
void CreatedWhenModified(const wxString& path)
{
    HANDLE file =
        CreateFileW(path.wc_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    GetFileTime(file, nullptr, nullptr, &written);
    SetFileTime(file, &written, nullptr, nullptr);
    CloseHandle(file);
}
#endif
} // namespace

TEST(ResultDates, AreTheSourcesDates)
{
    TempFolder folder;
    ProgramOutput output;
    const wxString picture = folder / "foto.png";
    const wxString sound = folder / "brano.wav";
    ASSERT_TRUE(fixtures::SaveAs(fixtures::Noise(40, 30, 24).get(), FIF_PNG, picture));
    ASSERT_TRUE(WriteSound(sound, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410}));
    for (const wxString& source : {picture, sound})
    {
        std::filesystem::last_write_time(FileSystemPath(source), LongAgo());
#ifdef _WIN32
        CreatedWhenModified(source);
#endif
    }

    const struct
    {
        wxString source;
        wxString result;
        std::function<Outcome()> convert;
        Outcome expected;
    } cases[] = {
        {picture, ProgramOutput::File("Immagini", "foto.jpg"),
         [&] {
             return ConvertImageInWorker({picture, "JPG", "20", "1"}, WorkerOptions());
         },
         expected::image::kConverted},
        {sound, ProgramOutput::File("Audio", "brano.ogg"),
         [&] {
             return ConvertAudioInWorker({sound, "OGG"}, WorkerOptions());
         },
         expected::audio::kConverted},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result.utf8_string());
        ASSERT_EQ(c.convert(), c.expected);
        EXPECT_TRUE(ModifiedAt(c.result) == ModifiedAt(c.source));
#ifdef _WIN32
        EXPECT_EQ(CreatedAt(c.result), CreatedAt(c.source));
#endif
    }
}
