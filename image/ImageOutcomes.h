#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/Outcome.h"

// How an image conversion ends, in the order the procedure can reach each
// ending; each has its box in one table, which both the worker and the
// program read.
enum class ImageEnding
{
    NoFile,
    SizeBelowOne,
    IconTooLarge,
    UnsupportedTarget,
    SourceIsTarget,
    UnreadableSource,
    CannotResize,
    WriteFailed,
    Converted,
};

Outcome ImageOutcome(ImageEnding ending);

// The box for the ending a worker reported; none for an ending the table
// does not have or a detail its row does not take.
std::optional<Outcome> ImageOutcomeFromReport(std::size_t ending, const std::string& detail);
