#include <gtest/gtest.h>

#include <string>

#include "PosixOnlyFiles.h"
#include "TempFolder.h"
#include "common/SourceFile.h"

// A source opens only as a regular file, and reads the same bytes as a
// stream and at any offset.
TEST(SourceFile, OpensOnlyRegularFiles)
{
    TempFolder folder;
    WriteBytes(folder / "dati.bin", "abc");
    MakeFifo(folder / "fifo");
    struct Case
    {
        const char* name;
        bool opens;
    };
    const Case cases[] = {
        {"dati.bin", true},
        {"manca.bin", false},
        {"", false},     // the folder itself
        {"fifo", false}, // would block a plain open until a writer comes (POSIX only)
    };
    for (const Case& c : cases)
        EXPECT_EQ(SourceFile::Open(folder / c.name).IsOpen(), c.opens) << c.name;
}

TEST(SourceFile, ReadsAsAStreamAndAtOffsets)
{
    TempFolder folder;
    const std::string bytes = "0123456789";
    WriteBytes(folder / wxString::FromUTF8("città.bin"), bytes);
    SourceFile file = SourceFile::Open(folder / wxString::FromUTF8("città.bin"));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 10);

    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(file.ReadAt(8, buffer, 16), 2u); // short at the end
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.Tell(), 4); // ReadAt leaves the stream where it was
    ASSERT_TRUE(file.Seek(9));
    EXPECT_EQ(file.Read(buffer, 16), 1u);
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    EXPECT_FALSE(file.Seek(-1));

    SourceFile moved = std::move(file);
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_FALSE(file.IsOpen());
}
