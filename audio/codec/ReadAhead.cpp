/*
 * Decodes a source on a background thread and hands its frames to the caller through a bounded
 * queue of blocks. The reader thread fills blocks and pushes them; Read pops them and copies out
 * as many frames as asked, across block borders. After construction only the reader thread calls
 * the source's Read. Closing the queue ends either side: the reader closes it at the end of the
 * sound, the destructor to stop early.
 */
#include "audio/codec/ReadAhead.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/BoundedQueue.h"

namespace
{
constexpr std::int64_t kBlockFrames = 8192;
// For stereo a block is 8192 x 2 floats, 64 KiB, so a full queue holds 256 KiB.
constexpr std::size_t kBlocksAhead = 4;

class ReadAheadSource final : public FrameSource
{
public:
    explicit ReadAheadSource(std::unique_ptr<FrameSource> source)
        : m_source(std::move(source)), m_channels(m_source->Description().channels), m_reader([this] { ReadBlocks(); })
    {
    }

    ~ReadAheadSource() override
    {
        // Closed before the join, so that the reader's Push fails and its loop ends even if the
        // sound was not read to its end.
        m_blocks.Close();
        m_reader.join();
    }

    const SoundDescription& Description() const override { return m_source->Description(); }

    std::int64_t Read(float* into, std::int64_t frames) override
    {
        std::int64_t done = 0;
        while (done < frames)
        {
            // Also true at the start, when both are 0. A first Read of 10000 frames takes 8192
            // from one full block and 1808 from the next.
            if (m_used == FramesIn(m_current) && !NextBlock())
                break;
            const std::int64_t count = std::min(frames - done, FramesIn(m_current) - m_used);
            std::memcpy(into + done * m_channels, m_current.data() + m_used * m_channels,
                        static_cast<std::size_t>(count * m_channels) * sizeof(float));
            m_used += count;
            done += count;
        }
        return done;
    }

    // Known once the reader has closed the queue, which it does only after
    // setting it.
    bool Failed() const override { return m_failed; }

private:
    std::int64_t FramesIn(const std::vector<float>& block) const
    {
        return static_cast<std::int64_t>(block.size()) / m_channels;
    }

    // Takes the next block read ahead; false once the source has ended.
    bool NextBlock()
    {
        std::optional<std::vector<float>> block = m_blocks.Pop();
        if (!block)
            return false;
        m_current = std::move(*block);
        m_used = 0;
        return true;
    }

    void ReadBlocks()
    {
        for (;;)
        {
            std::vector<float> block(static_cast<std::size_t>(kBlockFrames * m_channels));
            const std::int64_t read = m_source->Read(block.data(), kBlockFrames);
            // A short read shrinks the block, since FramesIn derives the frame count from its
            // size.
            block.resize(static_cast<std::size_t>(read * m_channels));
            if (read == 0)
            {
                m_failed = m_source->Failed();
                m_blocks.Close();
                return;
            }
            if (!m_blocks.Push(std::move(block)))
                return;
        }
    }

    std::unique_ptr<FrameSource> m_source;
    const int m_channels;
    BoundedQueue<std::vector<float>> m_blocks{kBlocksAhead};
    std::atomic<bool> m_failed{false};
    // The block being handed out, and how many of its frames already went.
    std::vector<float> m_current;
    std::int64_t m_used = 0;
    // Last, so that it starts once everything it uses is in place.
    std::thread m_reader;
};
} // namespace

std::unique_ptr<FrameSource> ReadAhead(std::unique_ptr<FrameSource> source)
{
    return std::make_unique<ReadAheadSource>(std::move(source));
}
