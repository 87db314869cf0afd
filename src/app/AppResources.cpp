#include "AppResources.h"

#include <QtGlobal>

// Resources of a static library are not registered on their own.
void initAppResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    Q_UNUSED(done);
}
