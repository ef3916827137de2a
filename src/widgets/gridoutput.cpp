#include "gridoutput.h"

namespace {
struct Handlers
{
    GridOutput::Print print;
    GridOutput::Export exportGrid;
    std::function<bool()> allowed;
};

Handlers &handlers()
{
    static Handlers h;
    return h;
}
} // namespace

void GridOutput::setPrintHandler(Print print)
{
    handlers().print = std::move(print);
}

void GridOutput::setExportHandler(Export exportGrid)
{
    handlers().exportGrid = std::move(exportGrid);
}

void GridOutput::setExportAllowed(std::function<bool()> allowed)
{
    handlers().allowed = std::move(allowed);
}

bool GridOutput::canPrint()
{
    return bool(handlers().print);
}

bool GridOutput::canExport()
{
    return bool(handlers().exportGrid);
}

bool GridOutput::exportAllowed()
{
    return handlers().allowed && handlers().allowed();
}

void GridOutput::print(int report)
{
    if (handlers().print)
        handlers().print(report);
}

void GridOutput::exportGrid(QWidget *grid, const QString &title)
{
    if (handlers().exportGrid)
        handlers().exportGrid(grid, title);
}
