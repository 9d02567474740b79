#include "image/codec/PictureLibraries.h"

#include <initializer_list>
#include <optional>
#include <vector>

#include <dlfcn.h>
#include <jxl/version.h>

namespace
{
#define QUARBO_TEXT(value) #value
#define QUARBO_NUMBER_TEXT(value) QUARBO_TEXT(value)
// The libraries of the versions whose headers this was built with.
static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "libheif's library name follows its major version");
constexpr const char* kHeif = "libheif.so.1";
// libheif's HEVC decoder, which it loads itself: opening it again costs nothing.
constexpr const char* kDe265 = "libde265.so.0";
// Before 1.0, a minor version of libjxl is a library of its own.
constexpr const char* kJxl =
    "libjxl.so." QUARBO_NUMBER_TEXT(JPEGXL_MAJOR_VERSION) "." QUARBO_NUMBER_TEXT(JPEGXL_MINOR_VERSION);
constexpr const char* kJxlThreads =
    "libjxl_threads.so." QUARBO_NUMBER_TEXT(JPEGXL_MAJOR_VERSION) "." QUARBO_NUMBER_TEXT(JPEGXL_MINOR_VERSION);
#undef QUARBO_NUMBER_TEXT
#undef QUARBO_TEXT

// The libraries stay loaded for the rest of the process: the tables point
// into them. Null when one of them, or one of its functions, is missing.
std::optional<std::vector<void*>> Opened(std::initializer_list<const char*> names)
{
    std::vector<void*> handles;
    for (const char* name : names)
    {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return std::nullopt;
        handles.push_back(handle);
    }
    return handles;
}

class Finder
{
public:
    explicit Finder(std::initializer_list<const char*> names) : m_handles(Opened(names)) {}

    template <typename Function>
    void operator()(Function& into, const char* name)
    {
        into = nullptr;
        if (m_handles)
            for (void* handle : *m_handles)
                if (void* symbol = dlsym(handle, name))
                    into = reinterpret_cast<Function>(symbol);
        m_complete = m_complete && into;
    }

    bool Complete() const { return m_handles && m_complete; }

private:
    std::optional<std::vector<void*>> m_handles;
    bool m_complete = true;
};

#define QUARBO_LIBRARY_FIND(name) find(functions.name, #name);
std::optional<HeifFunctions> LoadHeif()
{
    Finder find({kHeif, kDe265});
    HeifFunctions functions{};
    QUARBO_HEIF_FUNCTIONS(QUARBO_LIBRARY_FIND)
    return find.Complete() ? std::optional<HeifFunctions>(functions) : std::nullopt;
}

std::optional<JxlFunctions> LoadJxl()
{
    Finder find({kJxl, kJxlThreads});
    JxlFunctions functions{};
    QUARBO_JXL_FUNCTIONS(QUARBO_LIBRARY_FIND)
    return find.Complete() ? std::optional<JxlFunctions>(functions) : std::nullopt;
}
#undef QUARBO_LIBRARY_FIND
} // namespace

const HeifFunctions* Heif()
{
    static const std::optional<HeifFunctions> loaded = LoadHeif();
    return loaded ? &*loaded : nullptr;
}

const JxlFunctions* Jxl()
{
    static const std::optional<JxlFunctions> loaded = LoadJxl();
    return loaded ? &*loaded : nullptr;
}

void LoadPictureLibraries()
{
    Heif();
    Jxl();
}
