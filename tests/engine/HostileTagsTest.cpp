// Tags as a hostile file would have them, cut short and with sizes that lie,
// read by TagLib: in this process (under the sanitizers, a small fuzz of the
// reader) and through the locked-down worker as the program starts it, which
// must always report an outcome, never crash or hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ExpectedOutcomes.h"
#include "TaggedSources.h"
#include "TempFolder.h"
#include "audio/AudioJob.h"
#include "audio/AudioOutcomes.h"
#include "audio/codec/TagReading.h"
#include "common/OutputFile.h"
#include "common/SourceFile.h"
#include "common/WorkerJob.h"

namespace
{
std::uint32_t BigEndianAt(const std::string& bytes, std::size_t at, int count, int bitsPerByte = 8)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count && at + i < bytes.size(); ++i)
        value = value << bitsPerByte | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Region
{
    std::size_t start, end;
};

// Where each tagged source of TaggedSources.h keeps its tags.
Region TagRegion(const std::string& bytes, const wxString& name)
{
    if (name.EndsWith(".mp3"))
        return {0, 10 + BigEndianAt(bytes, 6, 4, 7)};
    if (name.EndsWith(".wav"))
        return {bytes.find("ID3 "), bytes.size()};
    if (name.EndsWith(".m4a"))
    {
        const std::size_t list = bytes.find("ilst") - 4;
        return {list, list + BigEndianAt(bytes, list, 4)};
    }
    if (name.EndsWith(".flac"))
    {
        std::size_t block = 4;
        for (bool last = false; !last && block + 4 <= bytes.size(); block += 4 + BigEndianAt(bytes, block + 1, 3))
            last = bytes[block] & 0x80;
        return {4 + 4 + 34, block};
    }
    return {bytes.find("\x03vorbis"), bytes.find("\x05vorbis")};
}

// Changes a few bytes of the tag, makes four of them a size that lies, or
// cuts a piece out of it, as round and the generator's state decide.
class TagDamage
{
public:
    std::string Apply(const std::string& whole, Region region, int round)
    {
        std::string bytes = whole;
        const std::size_t size = region.end - region.start;
        switch (round % 3)
        {
        case 0:
            for (int change = 0; change <= round % 4; ++change)
                bytes[region.start + Next() % size] = static_cast<char>(Next());
            break;
        case 1:
        {
            static const char* const kLies[] = {"\x7f\xff\xff\xff", "\xff\xff\xff\xff", "\0\0\0\0", "\x7f\x7f\x7f\x7f"};
            bytes.replace(region.start + Next() % (size - 4), 4, kLies[Next() % 4], 4);
            break;
        }
        default:
        {
            const std::size_t from = region.start + Next() % size;
            bytes.erase(from, 1 + Next() % std::max<std::size_t>(1, (region.end - from) / 2));
            break;
        }
        }
        return bytes;
    }

private:
    std::uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    std::uint32_t m_state = 2027;
};

TEST(HostileTags, AreReadSafelyWhateverTheyClaim)
{
    TempFolder folder;
    const TrackTags every = EveryField();
    TagDamage damage;
    for (const TaggedSource& source : kTaggedSources)
    {
        SCOPED_TRACE(source.name);
        const wxString path = MakeTaggedSource(folder, source.name, every);
        const std::string whole = FileBytes(path);
        const Region region = TagRegion(whole, path);
        ASSERT_LT(region.start + 4, region.end);
        ASSERT_LE(region.end, whole.size());
        const wxString damaged = folder / ("rotto." + path.AfterLast('.'));
        for (int round = 0; round < 600; ++round)
        {
            WriteBytes(damaged, damage.Apply(whole, region, round));
            const std::optional<TrackTags> tags = ReadTrackTags(SourceFile::Open(damaged));
            if (!tags)
                continue;
            for (const TrackPicture& picture : tags->pictures)
                EXPECT_LE(picture.bytes.size(), kLargestPicture) << round;
        }
    }
}

TEST(HostileTags, NeverBringDownTheWorker)
{
    TempFolder folder;
    const TrackTags every = EveryField();
    TagDamage damage;
    int converted = 0;
    for (const TaggedSource& source : kTaggedSources)
    {
        SCOPED_TRACE(source.name);
        const wxString path = MakeTaggedSource(folder, source.name, every);
        const std::string whole = FileBytes(path);
        const Region region = TagRegion(whole, path);
        const wxString damaged = folder / ("rotto." + path.AfterLast('.'));
        for (int round = 0; round < 12; ++round)
        {
            WriteBytes(damaged, damage.Apply(whole, region, round));
            const char* label = round % 2 ? "MP3" : "WAV";
            const SourceFile sourceFile = SourceFile::Open(damaged);
            OutputFile output(folder / (wxString("esito.") + wxString(label).Lower()));
            const WorkerRun run = RunWorker(AudioRequestRecord({damaged, label}), WorkerOptions(),
                                            {sourceFile.Handle(), output.Handle()});
            EXPECT_EQ(run.end, WorkerEnd::Reported) << round;
            converted += run.report && run.report->ending == static_cast<std::size_t>(AudioEnding::Converted);
        }
    }
    // Most damage leaves the sound whole: those files convert.
    EXPECT_GT(converted, 30);
}
} // namespace
