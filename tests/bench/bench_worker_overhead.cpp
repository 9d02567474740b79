// What running a conversion in the worker process costs on top of running it
// in the program itself: a small image, a small sound and a 24-megapixel
// photo, each converted both ways in one run; the time from picking the
// photo to its size in the image dialog's fields. Given the worker of another
// build that speaks the same protocol version, also the 24-megapixel photo to
// PNG through that worker and through this one, taking turns.
//
//   bench_worker_overhead <work folder> [repetitions] [earlier worker]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sndfile.h>
#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <wx/init.h>

#include "InProcessConversion.h"
#include "audio/AudioJob.h"
#include "common/NativePath.h"
#include "common/WorkerLockdown.h"
#include "common/WorkerJob.h"
#include "image/codec/FreeImageBitmap.h"
#include "ImageFiles.h"
#include "image/codec/ImageSize.h"
#include "image/ImageJob.h"

namespace
{
// Between two conversions the user picks a file or a format: the pause lets
// the spare worker get ready, as it does in use.
constexpr auto kPauseBetweenConversions = std::chrono::milliseconds(300);

const Outcome kDone{"Completato", "", 0};

double Milliseconds(const std::function<Outcome()>& job)
{
    std::this_thread::sleep_for(kPauseBetweenConversions);
    const auto start = std::chrono::steady_clock::now();
    if (job().caption != "Completato")
        std::abort();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

#ifdef __linux__
// The lockdown alone, in a child process each time, as a worker makes it.
// What it takes to make the lockdown ahead, while the worker waits, and to
// put it in force, on the conversion's path.
struct LockdownTimes
{
    double ahead = 0;
    double inForce = 0;
};

LockdownTimes LockdownMilliseconds()
{
    int channel[2];
    if (pipe(channel) != 0)
        std::abort();
    const pid_t child = fork();
    if (child == 0)
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        WorkerSide::PrepareLockDown();
        const auto prepared = Clock::now();
        WorkerSide::LockDown();
        const LockdownTimes times{std::chrono::duration<double, std::milli>(prepared - start).count(),
                                  std::chrono::duration<double, std::milli>(Clock::now() - prepared).count()};
        _exit(write(channel[1], &times, sizeof times) == sizeof times ? 0 : 1);
    }
    LockdownTimes times;
    if (read(channel[0], &times, sizeof times) != sizeof times)
        std::abort();
    waitpid(child, nullptr, 0);
    close(channel[0]);
    close(channel[1]);
    return times;
}
#endif

// Noise with gradients, so the encoders work about as hard as on a photo.
void WritePhoto(const wxString& path, unsigned width, unsigned height)
{
    FreeImageBitmap photo(FreeImage_Allocate(width, height, 24));
    unsigned seed = 7;
    for (unsigned y = 0; y < height; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(photo.get(), y);
        for (unsigned x = 0; x < width * 3; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            row[x] = static_cast<BYTE>((x / 3 * 255 / width + y * 255 / height) / 2 + (seed >> 28));
        }
    }
    FreeImage_Save(FIF_JPEG, photo.get(), FileSystemPath(path).c_str(), 0);
}

void WriteTone(const wxString& path)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(FileSystemPath(path).c_str(), SFM_WRITE, &info);
    std::vector<float> samples(2 * 4410, 0.1f);
    sf_writef_float(file, samples.data(), 4410);
    sf_close(file);
}

// The two ways take turns, so that a machine busy with something else for a
// while slows both alike.
void Compare(const char* job, int repetitions, const std::function<Outcome()>& inProcess,
             const std::function<Outcome()>& inWorker, const char* names = "in process|in worker")
{
    std::vector<double> hereTimes;
    std::vector<double> workerTimes;
    for (int i = 0; i < repetitions; ++i)
    {
        hereTimes.push_back(Milliseconds(inProcess));
        workerTimes.push_back(Milliseconds(inWorker));
    }
    const double here = Median(hereTimes);
    const double worker = Median(workerTimes);
    const std::string both = names;
    const std::string first = both.substr(0, both.find('|'));
    const std::string second = both.substr(both.find('|') + 1);
    std::printf("%-28s %s %9.2f ms   %s %9.2f ms   difference %7.2f ms (%5.1f %%)\n", job, first.c_str(), here,
                second.c_str(), worker, worker - here, 100.0 * (worker - here) / here);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <work folder> [repetitions]\n", argv[0]);
        return 2;
    }
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 15;
    // First, while this process is as small as a worker that has just read
    // its request: a child of a large process pays for copying its pages.
#ifdef __linux__
    std::vector<double> ahead, inForce;
    for (int i = 0; i < repetitions; ++i)
    {
        const LockdownTimes times = LockdownMilliseconds();
        ahead.push_back(times.ahead);
        inForce.push_back(times.inForce);
    }
    std::printf("%-28s %9.2f ms made ahead (while the worker waits), %.2f ms put in force\n", "the worker's lockdown",
                Median(ahead), Median(inForce));
#endif

    wxInitializer wx;
    FreeImage_Initialise(FALSE);
    const wxString folder = wxString::FromUTF8(argv[1]);
    const WorkerOptions worker;

    const ImageRequest small{folder + "/small.jpg", "PNG", "64", "1"};
    WritePhoto(small.sourcePath, 128, 96);
    Compare(
        "small image to PNG", repetitions, [&] { return ConvertImage(small, OutputFolder); },
        [&] { return ConvertImageInWorker(small, worker); });

    const AudioRequest tone{folder + "/tone.wav", "WAV"};
    WriteTone(tone.sourcePath);
    Compare(
        "0.1 s sound to WAV", repetitions, [&] { return ConvertAudio(tone, OutputFolder); },
        [&] { return ConvertAudioInWorker(tone, worker); });

    const ImageRequest photo{folder + "/photo.jpg", "JPG", "2000", "1"};
    WritePhoto(photo.sourcePath, 6528, 3672);
    Compare(
        "24 MP photo to JPG 2000", repetitions, [&] { return ConvertImage(photo, OutputFolder); },
        [&] { return ConvertImageInWorker(photo, worker); });

    // Picking a photo: the size fields are filled by a request to the worker.
    std::vector<double> inWorker;
    std::vector<double> here;
    for (int i = 0; i < repetitions; ++i)
    {
        here.push_back(Milliseconds([&] { return ImageSizeByExtension(photo.sourcePath) ? kDone : Outcome{}; }));
        inWorker.push_back(
            Milliseconds([&] { return ImageSizeInWorker(photo.sourcePath, worker) ? kDone : Outcome{}; }));
    }
    std::printf("%-28s in process %9.2f ms   in worker %9.2f ms (pick to fields, round trip included)\n",
                "24 MP photo's size", Median(here), Median(inWorker));

    if (argc > 3)
    {
        WorkerOptions earlier;
        earlier.executable = wxString::FromUTF8(argv[3]);
        Compare(
            "small image to PNG", repetitions, [&] { return ConvertImageInWorker(small, earlier); },
            [&] { return ConvertImageInWorker(small, worker); }, "earlier worker|this worker");
        const ImageRequest png{photo.sourcePath, "PNG", "2000", "1"};
        Compare(
            "24 MP photo to PNG 2000", repetitions, [&] { return ConvertImageInWorker(png, earlier); },
            [&] { return ConvertImageInWorker(png, worker); }, "earlier worker|this worker");
    }
    return 0;
}
