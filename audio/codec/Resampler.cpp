#include "audio/codec/Resampler.h"

#include <utility>
#include <vector>

#include <samplerate.h>

namespace
{
constexpr long kBlockFrames = 4096;

// The sinc converter that keeps pace with the MP3 encoder on the other core.
// Its pass band reaches 80 % of the new Nyquist frequency (19.2 kHz at
// 48 kHz), above the low-pass LAME applies at the quality libsndfile asks
// for (17.2 to 17.8 kHz), and its 97 dB of rejection lie far below the
// encoder's noise: the better converters spend two to seven times its
// time on what the encoder then throws away.
constexpr int kConverter = SRC_SINC_FASTEST;

struct StateCloser
{
    void operator()(SRC_STATE* state) const { src_delete(state); }
};

class ResampledSource final : public FrameSource
{
public:
    ResampledSource(std::unique_ptr<FrameSource> source, int sampleRate)
        : m_source(std::move(source)), m_ratio(static_cast<double>(sampleRate) / m_source->Description().sampleRate),
          m_block(static_cast<size_t>(kBlockFrames * m_source->Description().channels))
    {
        m_description = m_source->Description();
        m_description.sampleRate = sampleRate;
        m_description.frames = static_cast<std::int64_t>(static_cast<double>(m_description.frames) * m_ratio + 0.5);
        int error = 0;
        m_state.reset(src_callback_new(Supply, kConverter, m_description.channels, &error, this));
    }

    bool IsReady() const { return m_state != nullptr; }
    const SoundDescription& Description() const override { return m_description; }
    std::int64_t Read(float* into, std::int64_t frames) override
    {
        const long read = src_callback_read(m_state.get(), m_ratio, static_cast<long>(frames), into);
        return read > 0 ? read : 0;
    }
    bool Failed() const override { return m_source->Failed() || src_error(m_state.get()) != 0; }

private:
    // libsamplerate asks for more of the source as it needs it; 0 ends it.
    static long Supply(void* user, float** data)
    {
        auto& self = *static_cast<ResampledSource*>(user);
        *data = self.m_block.data();
        return static_cast<long>(self.m_source->Read(self.m_block.data(), kBlockFrames));
    }

    std::unique_ptr<FrameSource> m_source;
    double m_ratio;
    std::vector<float> m_block;
    std::unique_ptr<SRC_STATE, StateCloser> m_state;
    SoundDescription m_description;
};
} // namespace

std::unique_ptr<FrameSource> Resampled(std::unique_ptr<FrameSource> source, int sampleRate)
{
    auto resampled = std::make_unique<ResampledSource>(std::move(source), sampleRate);
    if (!resampled->IsReady())
        return nullptr;
    return resampled;
}
