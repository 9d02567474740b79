// The conversion worker: runs one image or audio conversion for the program,
// in a process of its own, so that a decoder that crashes or never returns on
// a hostile file cannot take the program's window with it.
//
// It says which protocol it speaks as soon as it is ready, then reads on its
// standard input the files the program opened for it and one request. Before
// it reads a byte of those files it gives up every other right (see
// common/WorkerLockdown.h). It writes, as it goes, each stage it enters and
// finally the ending of its procedure's table on its standard output. It
// reads no command line and opens no file.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <wx/init.h>

#include "audio/AudioFormats.h"
#include "audio/codec/AudioConversion.h"
#include "audio/codec/FrameSource.h"
#include "common/OutputFile.h"
#include "common/Progress.h"
#include "common/SourceFile.h"
#include "common/WorkerLockdown.h"
#include "common/WorkerProcess.h"
#include "common/WorkerProtocol.h"
#include "image/FreeImageInclude.h"
#include "image/codec/ImageConversion.h"
#include "image/codec/ImageSize.h"
#include "image/codec/PictureLibraries.h"

namespace
{
void Send(const Record& record)
{
    if (!WorkerSide::Send(EncodeRecord(record)))
        std::_Exit(1); // the program is gone: nobody to convert for
}

// What the program sends: the files it hands over, then the request.
struct Errand
{
    SourceFile source;
    std::unique_ptr<OutputFile> output;
    Record request;
};

// The spare worker the program starts ahead may wait long for its request.
// Once it has waited this long it loads what a sound or a picture may need
// (FFmpeg's libraries, 57 ms on Linux; libheif's and libjxl's, 5 ms), so
// that a conversion need not wait for them; a worker given its request at
// once, as in a batch, loads only what its file may need.
constexpr std::chrono::milliseconds kIdleAfter{250};

class RequestReader
{
public:
    std::optional<Record> Next()
    {
        for (;;)
        {
            if (std::optional<Record> record = m_reader.Next())
                return record;
            std::string bytes;
            const ChannelRead read = m_idled ? WorkerSide::Receive(bytes) : WorkerSide::Receive(bytes, kIdleAfter);
            if (read == ChannelRead::Quiet)
            {
                m_idled = true;
                LoadFrameSourceLibraries();
                LoadPictureLibraries();
                continue;
            }
            m_reader.Feed(bytes);
            if (read != ChannelRead::Data || m_reader.Malformed())
                return m_reader.Next();
        }
    }

private:
    RecordReader m_reader{kRequestLimit};
    bool m_idled = false;
};

std::optional<Errand> ReadErrand()
{
    RequestReader reader;
    const std::optional<Record> files = reader.Next();
    if (!files || KindOf(*files) != RecordKind::Files)
        return std::nullopt;
    Errand errand{SourceFile::Adopt(WorkerSide::HandedFile((*files)[1])),
                  std::make_unique<OutputFile>(WorkerSide::HandedFile((*files)[2])),
                  {}};
    std::optional<Record> request = reader.Next();
    if (!request)
        return std::nullopt;
    errand.request = std::move(*request);
    return errand;
}

std::optional<Outcome> Convert(Errand& errand)
{
    ProgressThrottle throttle([](Stage stage, Amount amount) { Send(StageRecord(stage, amount)); });
    const ProgressObserver report = [&throttle](Stage stage, Amount amount) { throttle(stage, amount); };
    std::optional<Outcome> outcome;
    if (const std::optional<ImageRequest> image = ImageRequestFromRecord(errand.request))
        outcome = ConvertImage(*image, errand.source, *errand.output, report);
    else if (const std::optional<AudioRequest> audio = AudioRequestFromRecord(errand.request))
        outcome = ConvertAudio(*audio, errand.source, *errand.output, report);
    throttle.Flush();
    return outcome;
}

// The last record of a request's answer; none when there is none to give.
std::optional<Record> Answer(Errand& errand)
{
    if (const std::optional<wxString> path = ImageSizeRequestFromRecord(errand.request))
    {
        const std::optional<PixelSize> size = ImageSizeForFields(*path, errand.source);
        return size ? std::optional<Record>(SizeRecord(size->width, size->height)) : std::nullopt;
    }
    const std::optional<Outcome> outcome = Convert(errand);
    return outcome ? std::optional<Record>(OutcomeRecord(*outcome)) : std::nullopt;
}
} // namespace

int main()
{
    WorkerSide::SetUp();
    wxInitializer wx;
    FreeImage_Initialise(FALSE);
    WorkerSide::PrepareLockDown();
    Send(HelloRecord());

    std::optional<Errand> errand = ReadErrand();
    if (!errand)
        return 2;
    // Libraries cannot be opened once locked down: a sound may need FFmpeg,
    // unless libsndfile reads it by itself, and a picture libheif or libjxl.
    // Whether a picture is one of theirs shows only in its bytes, which are
    // read once locked down, so every picture job loads both.
    if (const std::optional<AudioRequest> sound = AudioRequestFromRecord(errand->request))
    {
        if (MayNeedFfmpeg(sound->sourcePath))
            LoadFrameSourceLibraries();
    }
    else
        LoadPictureLibraries();
    WorkerSide::LockDown();
    const std::optional<Record> answer = Answer(*errand);
    if (!answer)
        return 2;
    Send(*answer);
    return 0;
}
