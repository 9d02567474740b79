// The conversion worker: runs one image or audio conversion for the program,
// in a process of its own, so that a decoder that crashes or never returns on
// a hostile file cannot take the program's window with it.
//
// It says which protocol it speaks as soon as it is ready, reads one request
// record on its standard input and writes, as it goes, each stage it enters
// and finally the ending of its procedure's table on its standard output. It
// reads no command line.

#include <cstdlib>

#include <wx/init.h>

#include "audio/AudioConversion.h"
#include "common/OutputPaths.h"
#include "common/WorkerProcess.h"
#include "common/WorkerProtocol.h"
#include "image/FreeImageInclude.h"
#include "image/ImageConversion.h"
#include "image/ImageSize.h"

namespace
{
void Send(const Record& record)
{
    if (!WorkerSide::Send(EncodeRecord(record)))
        std::_Exit(1); // the program is gone: nobody to convert for
}

std::optional<Record> ReadRequest()
{
    RecordReader reader(kRequestLimit);
    for (;;)
    {
        std::string bytes;
        const ChannelRead read = WorkerSide::Receive(bytes);
        reader.Feed(bytes);
        if (std::optional<Record> record = reader.Next())
            return record;
        if (read != ChannelRead::Data || reader.Malformed())
            return std::nullopt;
    }
}

void ReportStage(Stage stage, Amount amount)
{
    Send(StageRecord(stage, amount));
}

std::optional<Outcome> Convert(const Record& request)
{
    if (const std::optional<ImageRequest> image = ImageRequestFromRecord(request))
        return ConvertImage(*image, OutputFolder, ReportStage);
    if (const std::optional<AudioRequest> audio = AudioRequestFromRecord(request))
        return ConvertAudio(*audio, OutputFolder, ReportStage);
    return std::nullopt;
}

// The last record of a request's answer; none when there is none to give.
std::optional<Record> Answer(const Record& request)
{
    if (const std::optional<wxString> path = ImageSizeRequestFromRecord(request))
    {
        const std::optional<PixelSize> size = ImageSizeForFields(*path);
        return size ? std::optional<Record>(SizeRecord(size->width, size->height)) : std::nullopt;
    }
    const std::optional<Outcome> outcome = Convert(request);
    return outcome ? std::optional<Record>(OutcomeRecord(*outcome)) : std::nullopt;
}
} // namespace

int main()
{
    WorkerSide::SetUp();
    wxInitializer wx;
    FreeImage_Initialise(FALSE);
    Send(HelloRecord());

    const std::optional<Record> request = ReadRequest();
    const std::optional<Record> answer = request ? Answer(*request) : std::nullopt;
    if (!answer)
        return 2;
    Send(*answer);
    return 0;
}
