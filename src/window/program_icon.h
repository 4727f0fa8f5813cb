#pragma once

#include <QIcon>

// The program's icon: four markers, one of each class, on white.
QIcon programIcon();
