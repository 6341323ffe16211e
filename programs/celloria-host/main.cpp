// Command-line host: drives the library on a project folder the way the host application would.
// Usage: celloria-host <project-folder>
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/properties/CellValues.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/StatDesc.h"
#include "host/pillargrid/CornerPointFile.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/base/Variable.h"
#include "host/util/Messages.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" const char* celloriaVersion();

namespace {

// Host messages go to the terminal.
class ConsoleSink : public ms::Sink {
public:
    void message(Kind kind, const CString& text) override {
        const char* prefix = kind == Kind::error || kind == Kind::errorLog       ? "error: "
                             : kind == Kind::warning || kind == Kind::warningLog ? "warning: "
                                                                                 : "";
        std::fprintf(kind == Kind::print || kind == Kind::messageLog ? stdout : stderr, "%s%s\n", prefix,
                     text.GetString());
    }
    void outOfMemory() override { std::fprintf(stderr, "error: out of memory\n"); }
    int question(const CString& text, const CString&, const std::vector<CString>&, int defaultButton) override {
        std::printf("%s (answered with the default)\n", text.GetString());
        return defaultButton;
    }
};

struct ProjectSettings {
    int32_t version = 1;
    Variable<int> minPoints{3};
    DoubleVector limits{0.0, 0.35};
    CString name = "example";

    void serialize(CArchive& ar) {
        int v = serializeVersionChecked(ar, version);
        minPoints.serialize(ar, true);
        serializeVectorBuffer(ar, limits, true);
        if (ar.IsStoring())
            ar << name;
        else
            ar >> name;
        (void)v;
    }
};

bool runSettingsRoundTrip(const std::filesystem::path& workFolder) {
    const std::string path = (workFolder / "settings.arc").string();
    ProjectSettings settings;
    settings.minPoints.setExpr("wells - 1");
    try {
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            settings.serialize(ar);
            ar.Close();
        }
        ProjectSettings loaded;
        loaded.name = "";
        loaded.limits.clear();
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        try {
            loaded.serialize(ar);
        } catch (CArchiveException* e) {
            ms::error(archiveErrorMessage(*e, ar, "ProjectSettings"));
            e->Delete();
            ar.Abort();
            return false;
        }
        ar.Close();
        std::printf("settings archive: %s (%llu bytes)\n", path.c_str(),
                    static_cast<unsigned long long>(file.GetLength()));
        std::printf("  name: %s\n  min points: %d (expression \"%s\")\n  limits: %zu values [%g, %g]\n",
                    loaded.name.GetString(), loaded.minPoints.get(), loaded.minPoints.getExpr().GetString(),
                    loaded.limits.size(), loaded.limits.empty() ? 0.0 : loaded.limits.front(),
                    loaded.limits.empty() ? 0.0 : loaded.limits.back());
        return loaded.name == settings.name && loaded.limits == settings.limits &&
               loaded.minPoints.get() == settings.minPoints.get() &&
               loaded.minPoints.getExpr() == settings.minPoints.getExpr();
    } catch (CException* e) {
        ms::error(e->message());
        e->Delete();
        return false;
    }
}

// Reads the project's corner-point grid, turns its float keywords into cell properties, reports their
// volume-weighted statistics over the cells with volume, and stores them in a project archive in the work
// folder, which is read back to check that nothing was lost.
bool runGridProject(const std::filesystem::path& project, const std::filesystem::path& workFolder) {
    const std::filesystem::path gridFile = project / "grid.grdecl";
    if (!std::filesystem::exists(gridFile)) {
        std::printf("no grid.grdecl in the project\n");
        return true;
    }
    shared::Ptr<PillarGrid2> grid;
    std::vector<CornerPointKeyword> keywords;
    CornerPointFile::Layout layout;
    if (!CornerPointFile::read(gridFile.string().c_str(), grid, &keywords, &layout)) return false;
    const Index3 n = grid->getCell3Size();
    const DefGrid3* withVolume = grid->getVolumeGrid();
    const PropertyFilter cellsWithVolume(withVolume);
    double volume = 0;
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i)
                if (withVolume->isCellDefAt(Index3(i, j, k))) volume += grid->getCellVolume(Index3(i, j, k), 1.0);
    std::printf("grid: %d x %d x %d cells, %d with volume, bulk volume %.6g%s\n", n.i, n.j, n.k,
                withVolume->getNoDefCells(), volume, layout.kReversed ? " (stored deepest layer first)" : "");

    std::vector<shared::Ptr<FloatProperty>> properties;
    for (const CornerPointKeyword& keyword : keywords) {
        if (keyword.integer) continue;
        shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(n);
        if (!property) return false;
        for (int c = 0; c < static_cast<int>(keyword.floatValues.size()); ++c)
            property->setFloatAt(c, keyword.floatValues[static_cast<size_t>(c)]);
        StatDesc stats(false, false, true);
        property->findStatDescForFilter(stats, cellsWithVolume, grid.get(), 1.0);
        std::printf("  %s: %d cells, min %.4g, max %.4g, volume-weighted mean %.4g\n", keyword.name.GetString(),
                    stats.getDefCount(), stats.getMin(), stats.getMax(), stats.getMean());
        properties.push_back(property);
    }

    const std::string path = (workFolder / "properties.arc").string();
    try {
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            ar << static_cast<int32_t>(properties.size());
            for (const shared::Ptr<FloatProperty>& property : properties) ar.WriteObject(property.get());
            ar.Close();
        }
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        int32_t count = 0;
        bool same = false;
        try {
            ar >> count;
            same = count == static_cast<int32_t>(properties.size());
            for (int32_t p = 0; same && p < count; ++p) {
                shared::Ptr<Storable> object = Storable::load(ar);
                const FloatProperty* loaded = FloatProperty::narrow(object.get());
                same = loaded && loaded->getSize() == properties[static_cast<size_t>(p)]->getSize();
                for (int c = 0; same && c < loaded->getSize(); ++c)
                    same = loaded->getFloatAt(c) == properties[static_cast<size_t>(p)]->getFloatAt(c);
            }
        } catch (CArchiveException* e) {
            ms::error(archiveErrorMessage(*e, ar, "property list"));
            e->Delete();
            ar.Abort();
            return false;
        }
        ar.Close();
        std::printf("property archive: %d properties, %llu bytes, %s\n", count,
                    static_cast<unsigned long long>(file.GetLength()), same ? "read back unchanged" : "CHANGED");
        return same;
    } catch (CException* e) {
        ms::error(e->message());
        e->Delete();
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: celloria-host <project-folder>\n");
        return 2;
    }
    ConsoleSink console;
    ms::ScopedSink installed(console);
    const std::filesystem::path project(argv[1]);
    if (!std::filesystem::is_directory(project)) {
        ms::error(CString("Project folder not found: ") + project.string().c_str());
        return 1;
    }
    std::printf("Celloria %s on project %s\n", celloriaVersion(), project.string().c_str());

    // Work files go to a fresh private folder, never into the project.
    std::string pattern = (std::filesystem::temp_directory_path() / "celloria-host-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        ms::error("Cannot create a work folder");
        return 1;
    }
    const std::filesystem::path work(pattern);
    bool ok = runGridProject(project, work);
    ok = runSettingsRoundTrip(work) && ok;
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    std::printf(ok ? "done\n" : "failed\n");
    return ok ? 0 : 1;
}
