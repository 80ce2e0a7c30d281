// The exports of the XPM export plug-in.

#include "filters/xpmwrite/xpmwriter.h"

// A fresh writer is made for each call, so no state carries from one export to the next; the
// result is the writer's status.
FILTER_EXPORT bool GraphicExport(QxStream &rStream, const Graphic &rGraphic, ProgressCallback pCallback,
                                 void *pCallerData, FilterConfigItem *pConfigItem)
{
    XPMWriter aXPMWriter;
    return aXPMWriter.WriteXPM(rGraphic, rStream, pCallback, pCallerData, pConfigItem);
}

// Stamped with the date and time this file was compiled.
FILTER_EXPORT VersionRecord *GetVersionInfo()
{
    return qxhost::NewVersionRecord(__DATE__, __TIME__);
}

FILTER_EXPORT const char *component_getDescriptionFunc()
{
    return qxhost::ComponentDescription();
}
