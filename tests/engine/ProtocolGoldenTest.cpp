// The bytes of one record of each kind, pinned by a file named for the
// protocol's version: a record that changes shape fails here until the
// version is raised and the file of the new version is committed, so that a
// program and a worker that say the same version always read each other.

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "audio/AudioRequest.h"
#include "common/WorkerProtocol.h"
#include "image/ImageRequest.h"

namespace
{
struct KindCase
{
    RecordKind kind;
    Record record;
};

Outcome Reported(std::size_t ending, const std::string& detail)
{
    Outcome outcome;
    outcome.ending = ending;
    outcome.detail = detail;
    return outcome;
}

// Fields that show how texts travel: accents, a newline and a colon.
const KindCase kCases[] = {
    {RecordKind::Hello, HelloRecord()},
    {RecordKind::Files, FilesRecord("0", "1")},
    {RecordKind::ImageRequest, ImageRequestRecord({wxString::FromUTF8("/foto/città\n1.jpg"), "PNG", "640", "480", 3,
                                                   true, ImageRequest::Width::AtMostOwn})},
    {RecordKind::AudioRequest, AudioRequestRecord({wxString::FromUTF8("/brani/voce:1.wav"), "MP3"})},
    {RecordKind::Stage, StageRecord(Stage::Writing, {4096, 65536})},
    {RecordKind::Outcome, OutcomeRecord(Reported(12, "System error : città."))},
    {RecordKind::SizeRequest, ImageSizeRequestRecord(wxString::FromUTF8("/foto/alta.png"))},
    {RecordKind::Size, SizeRecord(4000, 3000)},
};

std::string GoldenName()
{
    return "protocol-v" + std::to_string(kProtocolVersion) + ".records";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(Protocol, EveryKindHasItsCaseOfItsKind)
{
    std::set<RecordKind> kinds;
    for (const KindCase& c : kCases)
    {
        EXPECT_EQ(KindOf(c.record), c.kind) << c.record.front();
        kinds.insert(c.kind);
    }
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(RecordKind::Size) + 1);
}

TEST(Protocol, RecordsKeepTheBytesOfTheirVersion)
{
    std::string encoded;
    for (const KindCase& c : kCases)
        encoded += EncodeRecord(c.record);
    const std::string golden = ReadAll(QUARBO_GOLDEN "/" + GoldenName());
    if (encoded != golden)
    {
        // What the records are now, to compare and, once the version is
        // raised, to commit as the new version's file.
        std::ofstream(GoldenName(), std::ios::binary) << encoded;
        FAIL() << "the records differ from tests/golden/" << GoldenName()
               << ": raise kProtocolVersion and commit the new version's file (now written as " << GoldenName()
               << " in the working folder)";
    }
}
