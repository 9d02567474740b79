#pragma once

#include <ostream>

#include <wx/defs.h>
#include <wx/filefn.h>
#include <wx/string.h>

#include "common/Outcome.h"

// The message boxes of both conversions as the user reads them, written out
// once here and apart from the program's own tables, so that a changed text,
// caption or icon shows up as a failure.
namespace expected
{
inline Outcome Box(const char* caption, const char* text, long icon)
{
    return {wxString::FromUTF8(caption), wxString::FromUTF8(text), icon};
}

inline Outcome Error(const char* text)
{
    return Box("Errore", text, wxICON_ERROR);
}

// A text that names an output folder, "Conversioni/Immagini", as the user
// reads it: with the system's own separator.
inline wxString WithFolderSeparators(const char* text)
{
    wxString native = wxString::FromUTF8(text);
    native.Replace("Conversioni/", wxString("Conversioni") + wxFILE_SEP_PATH);
    return native;
}

// A picked file whose path the toolkit cannot represent.
inline const Outcome kUnusablePick =
    Error("Impossibile usare il file scelto: il suo nome, o quello di una cartella che lo contiene, non è un "
          "testo valido. Rinomina il file o la cartella e riprova.");

// Either conversion, when the program's folder lets no Conversioni be made.
inline const Outcome kFolderNotCreated =
    Error("La cartella Conversioni non può essere creata accanto al programma, perché la cartella del programma "
          "non è scrivibile: installa il programma in una cartella tua, come spiega il file README, e riprova.");

namespace image
{
inline const Outcome kNoFile = Box("Attenzione", "Seleziona prima un file da convertire", wxICON_WARNING);
inline const Outcome kSizeBelowOne = Error("La dimensione dell'immagine non puo' essere inferiore a 1x1");
inline const Outcome kIconTooLarge = Error("La dimensione di un file .ICO non puo' essere superiore a 256x256");
inline const Outcome kUnsupportedTarget = Error("Formato di destinazione non supportato o non selezionato.");
inline const Outcome kSourceIsTarget =
    Error("Il file di origine coincide con il file di destinazione: scegli un altro formato.");
inline const Outcome kUnreadableSource =
    Error("Formato del file originale non riconosciuto o impossibile da caricare.");
inline const Outcome kCannotResize = Error("Impossibile ridimensionare l'immagine.");
inline const Outcome kWriteFailed = Error("Errore durante la scrittura del file convertito.");
inline const Outcome kConverted = {
    "Completato",
    WithFolderSeparators("Immagine convertita con successo e salvata nella cartella Conversioni/Immagini."),
    wxICON_INFORMATION};
inline const Outcome kConvertedAtOwnSize = {
    "Completato",
    WithFolderSeparators("Immagine convertita con successo e salvata nella cartella Conversioni/Immagini, alla sua "
                         "dimensione: è più piccola della larghezza scelta."),
    wxICON_INFORMATION};
} // namespace image

namespace audio
{
inline const Outcome kNoFile = Error("Seleziona prima un file audio da convertire.");
inline const Outcome kNoFormat = Error("Seleziona un formato di destinazione.");
inline const Outcome kSourceIsTarget =
    Error("Il file di origine coincide con il file di destinazione: scegli un altro formato.");
inline const Outcome kSourceDoesNotOpen = Error("Impossibile aprire il file di origine.");
inline Outcome TooManyChannels(int channels)
{
    return {"Errore Canali",
            wxString::Format("Il formato MP3 supporta al massimo 2 canali (mono o stereo). "
                             "Il file sorgente ne ha %d.",
                             channels),
            wxICON_ERROR};
}
inline const Outcome kUnsupportedFormat = Error("Formato di output non supportato.");
inline const Outcome kCodecRefuses =
    Box("Errore Codec", "La combinazione di parametri audio non è supportata dal codec selezionato.", wxICON_ERROR);
inline Outcome DestinationDoesNotOpen(const wxString& detail, const wxString& path)
{
    return {"Errore", "Impossibile creare il file di output.\nDettaglio errore: " + detail + "\nPercorso: " + path,
            wxICON_ERROR};
}
inline const Outcome kReadFailed = Error("Errore durante la lettura del file di origine.");
inline const Outcome kWriteFailed = Error("Errore durante la scrittura del file convertito.");
inline const Outcome kConverted = {
    "Completato", WithFolderSeparators("Audio convertito con successo e salvato nella cartella Conversioni/Audio."),
    wxICON_INFORMATION};
} // namespace audio
} // namespace expected

// Found by GoogleTest through the namespace of Outcome, so failures show texts.
void PrintTo(const Outcome& outcome, std::ostream* out);
