#pragma once

#include <wx/evtloop.h>

#include "common/WorkerClient.h"

// How the dialogs run the worker: while it works, the windows may repaint but
// take no input, just as if the conversion ran inside the handler itself.
inline WorkerOptions DialogWorkerOptions()
{
    WorkerOptions options;
    options.whileWaiting = [] {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
    };
    return options;
}
