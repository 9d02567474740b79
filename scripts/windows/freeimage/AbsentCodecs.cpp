// Formats whose codecs are not part of the Windows build (OpenEXR, JPEG 2000,
// JPEG XR). FreeImage numbers its formats by the order in which
// they are registered, so each keeps its place with a name, its usual
// extensions and no reader or writer: FreeImage then reports the format as
// unsupported. The extensions are needed, not decoration: FreeImage's lookup
// by file name reads every registered format's list without checking it.
#include "Plugin.h"

namespace {

const char *FormatEXR() { return "EXR"; }
const char *FormatJ2K() { return "J2K"; }
const char *FormatJP2() { return "JP2"; }
const char *FormatJXR() { return "JXR"; }

const char *ExtensionsEXR() { return "exr"; }
const char *ExtensionsJ2K() { return "j2k,j2c"; }
const char *ExtensionsJP2() { return "jp2"; }
const char *ExtensionsJXR() { return "jxr,wdp,hdp"; }

void Register(Plugin *plugin, const char *(*format)(), const char *(*extensions)()) {
    plugin->format_proc = format;
    plugin->extension_proc = extensions;
}

} // namespace

void DLL_CALLCONV InitEXR(Plugin *plugin, int) { Register(plugin, FormatEXR, ExtensionsEXR); }
void DLL_CALLCONV InitJ2K(Plugin *plugin, int) { Register(plugin, FormatJ2K, ExtensionsJ2K); }
void DLL_CALLCONV InitJP2(Plugin *plugin, int) { Register(plugin, FormatJP2, ExtensionsJP2); }
void DLL_CALLCONV InitJXR(Plugin *plugin, int) { Register(plugin, FormatJXR, ExtensionsJXR); }
