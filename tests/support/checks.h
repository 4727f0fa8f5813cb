#pragma once

#include <QString>
#include <QTest>
#include <functional>

namespace spotra {

// Small pieces the tests' checks share.

// Fails the test with the text a check returns; such checks describe the first thing that is
// wrong and return an empty text when all is well.
#define VERIFY_NO_PROBLEM(description)                                                                                 \
    do {                                                                                                               \
        const QString problem_ = (description);                                                                        \
        QVERIFY2(problem_.isEmpty(), qPrintable(problem_));                                                            \
    } while (false)

// The message of the AppError the call throws, or an empty text when it succeeds (every
// message of the program has text, so an empty one cannot stand for a failure).
QString errorOf(const std::function<void()> &call);

// The message of a libjpeg failure with this error code and libjpeg's own description of it,
// written out here rather than taken from the program, so a changed wording shows.
QString jpegErrorText(int code, const char *reason);

} // namespace spotra
