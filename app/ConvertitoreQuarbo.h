/*
 * Opens the main window at start and ends the spare worker at exit.
 */
#pragma once

#include <wx/app.h>

class ConvertitoreQuarbo : public wxApp
{
public:
    bool OnInit() override;
    int OnExit() override;
};

wxDECLARE_APP(ConvertitoreQuarbo);
