#include "audio/codec/ReadAhead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr std::int64_t kBlockFrames = 8192;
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
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        m_reader.join();
    }

    const SoundDescription& Description() const override { return m_source->Description(); }

    std::int64_t Read(float* into, std::int64_t frames) override
    {
        std::int64_t done = 0;
        while (done < frames)
        {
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

    bool Failed() const override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended && m_failed;
    }

private:
    std::int64_t FramesIn(const std::vector<float>& block) const
    {
        return static_cast<std::int64_t>(block.size()) / m_channels;
    }

    // Takes the next block read ahead; false once the source has ended.
    bool NextBlock()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_blocks.empty() || m_ended; });
        if (m_blocks.empty())
            return false;
        m_current = std::move(m_blocks.front());
        m_blocks.pop_front();
        m_used = 0;
        m_changed.notify_all();
        return true;
    }

    void ReadBlocks()
    {
        for (;;)
        {
            std::vector<float> block(static_cast<std::size_t>(kBlockFrames * m_channels));
            const std::int64_t read = m_source->Read(block.data(), kBlockFrames);
            block.resize(static_cast<std::size_t>(read * m_channels));
            std::unique_lock<std::mutex> lock(m_mutex);
            if (read == 0)
            {
                m_ended = true;
                m_failed = m_source->Failed();
                m_changed.notify_all();
                return;
            }
            m_changed.wait(lock, [this] { return m_blocks.size() < kBlocksAhead || m_stopped; });
            if (m_stopped)
                return;
            m_blocks.push_back(std::move(block));
            m_changed.notify_all();
        }
    }

    std::unique_ptr<FrameSource> m_source;
    const int m_channels;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<float>> m_blocks;
    bool m_ended = false;
    bool m_failed = false;
    bool m_stopped = false;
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
