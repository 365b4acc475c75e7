// Planted: a Qt header below the window layer.
#include <QString>
#include <string>
