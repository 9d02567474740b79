// Formats whose codecs are not part of the Windows build (OpenEXR, JPEG 2000,
// camera RAW, JPEG XR). FreeImage numbers its formats by the order in which
// they are registered, so each keeps its place with a name and no reader or
// writer: FreeImage then reports the format as unsupported.
#include "Plugin.h"

namespace {

const char *FormatEXR() { return "EXR"; }
const char *FormatJ2K() { return "J2K"; }
const char *FormatJP2() { return "JP2"; }
const char *FormatRAW() { return "RAW"; }
const char *FormatJXR() { return "JXR"; }

} // namespace

void DLL_CALLCONV InitEXR(Plugin *plugin, int) { plugin->format_proc = FormatEXR; }
void DLL_CALLCONV InitJ2K(Plugin *plugin, int) { plugin->format_proc = FormatJ2K; }
void DLL_CALLCONV InitJP2(Plugin *plugin, int) { plugin->format_proc = FormatJP2; }
void DLL_CALLCONV InitRAW(Plugin *plugin, int) { plugin->format_proc = FormatRAW; }
void DLL_CALLCONV InitJXR(Plugin *plugin, int) { plugin->format_proc = FormatJXR; }
