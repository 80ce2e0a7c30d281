// The raswrite plug-in: RAS export for the host.

#include "filters/raswrite/raswriter.h"

// Host entry point for RAS export; the config item is handed on to WriteRAS, which does not use
// it.
FILTER_EXPORT bool GraphicExport(QxStream &stream, const Graphic &graphic, ProgressCallback callback, void *callerData,
                                 FilterConfigItem *configItem)
{
    // A fresh writer for each call, because its status and run-length state start out right only
    // at construction.
    RASWriter writer;
    return writer.WriteRAS(graphic, stream, callback, callerData, configItem);
}

FILTER_EXPORT VersionRecord *GetVersionInfo()
{
    return qxhost::NewVersionRecord(__DATE__, __TIME__);
}

FILTER_EXPORT const char *component_getDescriptionFunc()
{
    return qxhost::ComponentDescription();
}
