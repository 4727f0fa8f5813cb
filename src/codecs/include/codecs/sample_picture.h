#pragma once

#include "codecs/reading_control.h"

#include <QImage>

namespace spotra {

// What a reader noticed about a file whose picture it gave all the same.
struct ReadingNotes {
    // The data stop before the picture does (a JPEG cut short): the rows they do not reach are
    // decoded from nothing and show grey.
    bool endsEarly = false;
    // Where given (by the caller, before the reading), the reader tells it how far it got and
    // stops with ReadingCancelled soon after it is cancelled.
    ReadingControl *control = nullptr;
};

// A decoded picture with its own sample values, as the TIFF and PNG readers give it: samples of 8
// bits or fewer as Format_RGB888 (grey as three equal channels, fewer bits scaled to 8); 16-bit
// and wider ones as Format_Grayscale16 (grey) or Format_RGBX64 (colour). Alpha is already composed
// over white.
struct SamplePicture {
    QImage samples;
    int pageCount = 1; // pages in the file; the first is the one decoded
};

} // namespace spotra
