// The conversion worker: runs one image or audio conversion for the program,
// in a process of its own, so that a decoder that crashes or never returns on
// a hostile file cannot take the program's window with it.
//
// It reads one request record on its standard input and writes, as it goes,
// the output folder, each stage it enters and finally the outcome on its
// standard output. It reads no command line.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <wx/init.h>

#include "audio/AudioConversion.h"
#include "common/OutputPaths.h"
#include "common/WorkerProtocol.h"
#include "image/FreeImageInclude.h"
#include "image/ImageConversion.h"

namespace
{
// A conversion at the pixel budget holds at most about 3 GiB of 8-bit
// bitmaps, and a 16-bit or float source up to 4 GiB more while it is made
// standard. 8 GiB leaves room for that and still refuses the allocations of
// hundreds of GiB that corrupt headers ask for, before they exhaust the machine.
constexpr rlim_t kAddressSpaceLimit = rlim_t(8) << 30;

void LimitAddressSpace()
{
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer reserves terabytes of shadow memory up front
    const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

void Send(const Record& record)
{
    const std::string bytes = EncodeRecord(record);
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1); // the program is gone: nobody to convert for
        sent += static_cast<size_t>(n);
    }
}

std::optional<Record> ReadRequest()
{
    RecordReader reader;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return reader.Next();
        reader.Feed(buffer, static_cast<size_t>(n));
    }
}

// The program's own folder rule, telling the program which folder it gave.
wxString ReportedOutputFolder(const wxString& kind)
{
    const wxString folder = OutputFolder(kind);
    Send(FolderRecord(folder));
    return folder;
}

void ReportStage(Stage stage)
{
    Send(StageRecord(stage));
}

std::optional<Outcome> Convert(const Record& request)
{
    if (const std::optional<ImageRequest> image = ImageRequestFromRecord(request))
        return ConvertImage(*image, ReportedOutputFolder, ReportStage);
    if (const std::optional<AudioRequest> audio = AudioRequestFromRecord(request))
        return ConvertAudio(*audio, ReportedOutputFolder, ReportStage);
    return std::nullopt;
}
} // namespace

int main()
{
    LimitAddressSpace();
    wxInitializer wx;
    FreeImage_Initialise(FALSE);

    const std::optional<Record> request = ReadRequest();
    const std::optional<Outcome> outcome = request ? Convert(*request) : std::nullopt;
    if (!outcome)
        return 2;
    Send(OutcomeRecord(*outcome));
    return 0;
}
