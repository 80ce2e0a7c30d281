// The rasread plug-in: RAS import for the host.

#include "filters/rasread/rasreader.h"

FILTER_EXPORT bool GraphicImport(QxStream &stream, Graphic &graphic, ProgressCallback callback, void *callerData,
                                 FilterConfigItem * /*configItem: never read*/)
{
    RASReader reader;
    return reader.ReadRAS(stream, graphic, callback, callerData);
}

FILTER_EXPORT VersionRecord *GetVersionInfo()
{
    return qxhost::NewVersionRecord(__DATE__, __TIME__);
}

FILTER_EXPORT const char *component_getDescriptionFunc()
{
    return qxhost::ComponentDescription();
}
