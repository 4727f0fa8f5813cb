#include "support/window_fixture.h"

#include <QLineEdit>

QString WindowFixture::counter(MarkerClass c) const
{
    return form->Counters[classIndex(c)]->text();
}
