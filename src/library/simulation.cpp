// quarn::Simulation: one record of a run file on a ModelState of its own, driven year by year
// as the run driver drives it (src/driver/run_driver.cpp), without its reports.
#include "quarn/simulation.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "canopy/crown.h"
#include "driver/run_session.h"
#include "export/stand_rows.h"
#include "library/null_reports.h"
#include "snapshot/snapshot.h"
#include "state/input_error.h"
#include "state/model_state.h"
#include "state/run_observer.h"

namespace quarn {

namespace {

// Until the year's facts are a value of their own, the weather figures Climate() does not keep
// on the state come through the observer (temporary: to go with the observer interface).
class WeatherFigures : public RunObserver {
public:
    void ClimateDone(const ModelState& /*st*/, double Degd, double DDI, double totalPET) override
    {
        degreeDays = Degd;
        droughtIndex = DDI;
        evapotranspiration = totalPET;
    }
    double degreeDays = 0;
    double droughtIndex = 0;
    double evapotranspiration = 0;
};

std::string Trimmed(std::string message)
{
    while (!message.empty() && (message.front() == '\n' || message.front() == ' ')) message.erase(0, 1);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

}  // namespace

struct Simulation::Impl {
    std::string runText;
    std::string runFileName;
    int record = 0;
    int language = 1;
    std::unique_ptr<ModelState> st = std::make_unique<ModelState>();
    NullReports reports;
    WeatherFigures weather;
    // Leaf area by tree identifier after a Remove() or Plant(), until the next Step(): the crown
    // slices of the last pass are filed by the tree's old place in the list.
    std::optional<std::map<int, double>> leafById;

    Impl(std::string text, std::string name, const SimulationOptions& options)
        : runText(std::move(text)), runFileName(std::move(name)), language(options.language)
    {
        Prepare(*st);
        st->observer = &weather;
    }

    // What the run driver sets on a state before its first record.
    void Prepare(ModelState& s) const
    {
        reports.Attach(s);
        s.lang = language;
        s.LayerStep = 0.2;
        s.ExtCoef = 0.4;
        s.stoprun = 0;
        s.SpecEndCode = -999;
        s.thinflag = -999;
        s.ThinFileName = "######";
        s.RunFileName = runFileName;
    }

    // Reads and sets up record `wanted` on the fresh state as if it were the only record of its
    // run file (as a unit of an ensemble reads it); the records before it are read on a state
    // thrown away, only to find where it begins.
    // The seam for a plot record value: once the run-file reader returns one (and the set-up of a
    // record takes it), a constructor from a record calls that set-up on the fresh state here,
    // and this one reads the record value at the position instead of calling ReadPlot.
    void ReadRecord(int wanted)
    {
        ModelState& s = *st;
        if (wanted < 1) throw Error(runFileName + ": record " + std::to_string(wanted) + " does not exist (they count from 1)");
        std::FILE* file = runText.empty() ? nullptr : fmemopen(runText.data(), runText.size(), "r");
        if (file == nullptr && !runText.empty()) throw Error(runFileName + ": cannot be read from memory");
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> run(file, &std::fclose);
        if (!file) throw Error(runFileName + ": it holds no plot record");
        const auto noSuchRecord = [&](int records) {
            return Error(runFileName + ": it holds " + std::to_string(records) + " plot records, record " +
                         std::to_string(wanted) + " does not exist");
        };
        const auto read = [&](ModelState& on, int r) {
            on.runfile = file;
            on.ngaps = 0;
            on.recordNumber = r;
            try {
                on.ReadPlot();
            } catch (const InputError& e) {
                on.runfile = nullptr;
                throw Error(runFileName + ", line " + std::to_string(e.line) + ": " + e.sentence);
            } catch (const RunFailure& e) {
                on.runfile = nullptr;
                throw Error(runFileName + ": " + Trimmed(e.message));
            } catch (...) {
                on.runfile = nullptr;
                throw;
            }
            on.runfile = nullptr;
            if (on.stoprun == 1) {
                if (on.nmax > kMaxTrees) {
                    throw Error(runFileName + Trimmed(TooLargeMessage(on)).substr(std::string("Error in run file").size()));
                }
                throw noSuchRecord(r - 1);
            }
        };
        int line = 1;
        if (wanted > 1) {
            auto before = std::make_unique<ModelState>();
            Prepare(*before);
            before->runline = 1;
            for (int r = 1; r < wanted; ++r) {
                read(*before, r);
                const int c = std::fgetc(file);
                if (c == EOF) throw noSuchRecord(r);
                if (c == '\n') ++before->runline;
            }
            line = before->runline;
        }
        s.runline = line;
        read(s, wanted);
        record = wanted;
    }

    std::vector<double> LeafAreas() const
    {
        const ModelState& s = *st;
        if (!leafById) return TreeLeafAreas(s);
        std::vector<double> area(static_cast<size_t>(s.ntrees) + 1, 0.0);
        for (int i = 1; i <= s.ntrees; ++i) {
            const auto it = leafById->find(s.TreeID[i]);
            if (it != leafById->end()) area[static_cast<size_t>(i)] = it->second;
        }
        return area;
    }

    void KeepLeafAreas()
    {
        if (leafById) return;
        const std::vector<double> area = TreeLeafAreas(*st);
        std::map<int, double> byId;
        for (int i = 1; i <= st->ntrees; ++i) byId[st->TreeID[i]] = area[static_cast<size_t>(i)];
        leafById = std::move(byId);
    }
};

Simulation::Simulation(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Simulation::Simulation(std::string runFileText, int record, const SimulationOptions& options, std::string runFileName)
    : impl_(std::make_unique<Impl>(std::move(runFileText), std::move(runFileName), options))
{
    impl_->ReadRecord(record);
}

Simulation Simulation::Restore(std::string runFileText, std::string_view snapshot, std::string snapshotName,
                               const SimulationOptions& options)
{
    auto impl = std::make_unique<Impl>(std::move(runFileText), "run file", options);
    try {
        const SnapshotHeader head = ReadSnapshotHeader(snapshot, Version());
        if (head.inputIdentity != InputIdentity(impl->runText)) {
            throw SnapshotError{"it was saved from another run file (SHA-256 " + head.inputIdentity + ")"};
        }
        RestoreSnapshot(snapshot, Version(), *impl->st);
        impl->record = head.record;
    } catch (const SnapshotError& e) {
        throw Error(snapshotName + ": cannot restore the state: " + e.reason);
    }
    return Simulation(std::move(impl));
}

Simulation::~Simulation() = default;
Simulation::Simulation(Simulation&&) noexcept = default;
Simulation& Simulation::operator=(Simulation&&) noexcept = default;

bool Simulation::Step()
{
    ModelState& s = *impl_->st;
    if (s.kyr >= s.nyears) return false;
    s.kyr += 1;
    impl_->leafById.reset();
    try {
        s.RunYear();
    } catch (const RunFailure& e) {
        throw Error("year " + std::to_string(s.kyr) + ": " + Trimmed(e.message));
    }
    return true;
}

int Simulation::Year() const { return impl_->st->kyr; }
int Simulation::Years() const { return impl_->st->nyears; }
int Simulation::Record() const { return impl_->record; }
int Simulation::PlotNumber() const { return impl_->st->plotnum; }
std::string Simulation::PlotName() const { return impl_->st->plotname; }
double Simulation::PlotArea_m2() const { return impl_->st->PlotArea; }
int Simulation::SpeciesCount() const { return impl_->st->nspec; }

std::string Simulation::SpeciesCode(int species) const
{
    if (species < 1 || species > impl_->st->nspec) {
        throw Error("species " + std::to_string(species) + " has no line in the record (1.." +
                    std::to_string(impl_->st->nspec) + ")");
    }
    return impl_->st->SpecCode[species];
}

std::vector<Tree> Simulation::Trees() const
{
    const ModelState& s = *impl_->st;
    const std::vector<double> leaf = impl_->LeafAreas();
    std::vector<Tree> trees;
    trees.reserve(static_cast<size_t>(s.ntrees));
    for (int i = 1; i <= s.ntrees; ++i) {
        Tree t;
        t.id = s.TreeID[i];
        t.species = s.TreeSpec[i];
        t.code = s.SpecCode[t.species];
        t.x_m = s.X_pos[i];
        t.y_m = s.Y_pos[i];
        t.dbh_cm = s.dbh[i];
        t.height_m = TreeHeight(s, t.species, t.dbh_cm);
        t.crownBase_m = s.CrownBase[i];
        t.crownWidth_m = s.CrownWidth[i];
        t.leafArea_m2 = leaf[static_cast<size_t>(i)];
        trees.push_back(std::move(t));
    }
    return trees;
}

StandTally Simulation::Stand() const
{
    const ModelState& s = *impl_->st;
    StandTally tally;
    for (const SpeciesStand& row : StandBySpecies(s, impl_->LeafAreas())) {
        SpeciesTally sp;
        sp.species = row.sp;
        sp.code = s.SpecCode[row.sp];
        sp.stemsPerHa = row.stemsPerHa;
        sp.basalArea_m2PerHa = row.basalAreaPerHa;
        sp.biomass_kgPerHa = row.biomassPerHa;
        tally.stemsPerHa += row.stemsPerHa;
        tally.basalArea_m2PerHa += row.basalAreaPerHa;
        tally.biomass_kgPerHa += row.biomassPerHa;
        tally.species.push_back(std::move(sp));
    }
    tally.leafAreaIndex = s.StandLai;
    return tally;
}

YearWeather Simulation::Weather() const
{
    const ModelState& s = *impl_->st;
    YearWeather w;
    w.year = s.kyr;
    if (s.kyr == 0) return w;
    for (int m = 1; m <= 12; ++m) {
        w.temperature_C[static_cast<size_t>(m - 1)] = s.DrawnTemp[m];
        w.rain_cm[static_cast<size_t>(m - 1)] = s.DrawnRain[m];
    }
    w.degreeDays = impl_->weather.degreeDays;
    w.droughtIndex = impl_->weather.droughtIndex;
    w.evapotranspiration_cm = impl_->weather.evapotranspiration;
    w.growingSeasonStart_day = s.BegGrowSeas;
    w.growingSeasonEnd_day = s.EndGrowSeas;
    w.soilWater_cm = s.SoilWater;
    return w;
}

void Simulation::Remove(const std::vector<int>& ids)
{
    ModelState& s = *impl_->st;
    std::map<int, int> slotOf;
    for (int i = 1; i <= s.ntrees; ++i) slotOf[s.TreeID[i]] = i;
    for (const int id : ids) {
        if (slotOf.find(id) == slotOf.end()) throw Error("Remove: no tree " + std::to_string(id) + " on the plot");
    }
    impl_->KeepLeafAreas();
    // As an intervention record removes its trees: marked with diameter -3, then dropped.
    for (const int id : ids) s.dbh[slotOf[id]] = -3.0;
    s.CompactTrees();
}

int Simulation::Plant(int species, double x_m, double y_m, double dbh_cm)
{
    ModelState& s = *impl_->st;
    const double side = std::sqrt(s.PlotArea);
    const int room = s.nmax < kMaxTrees ? s.nmax : kMaxTrees;
    if (species < 1 || species > s.nspec) {
        throw Error("Plant: species " + std::to_string(species) + " has no line in the record (1.." +
                    std::to_string(s.nspec) + ")");
    }
    if (!(x_m >= 0 && x_m <= side && y_m >= 0 && y_m <= side)) {
        throw Error("Plant: the position (" + std::to_string(x_m) + ", " + std::to_string(y_m) +
                    ") is off the plot (0.." + std::to_string(side) + " m each way)");
    }
    if (!(dbh_cm > 0 && std::isfinite(dbh_cm))) throw Error("Plant: the diameter must be above 0 cm, found " + std::to_string(dbh_cm));
    if (s.ntrees >= room) throw Error("Plant: the plot is full (" + std::to_string(room) + " trees)");
    impl_->KeepLeafAreas();

    const int t = s.ntrees + 1;
    s.dbh[t] = dbh_cm;
    s.TreeSpec[t] = species;
    s.TreeCode[t] = s.SpecCode[species];
    s.X_pos[t] = x_m;
    s.Y_pos[t] = y_m;
    s.nogro[t] = 0;
    s.NatMortFact[t] = 0;
    s.nused += 1;
    s.TreeID[t] = s.nused;
    s.ntrees = t;
    // The crown as the set-up of a record's initial trees gives it (driver/plot_setup.cpp), from
    // the stand's density and basal area with the new tree.
    const double density = s.ntrees * 10000.0 / s.SampleArea;
    double basal = 0;
    for (int i = 1; i <= s.ntrees; ++i) basal += 3.14159 * ((s.dbh[i] / 200) * (s.dbh[i] / 200));
    basal = basal * 10000 / s.SampleArea;
    const double d = dbh_cm;
    s.CrownWidth[t] = CrownWidthOf(species, d, density, basal);
    const double h = (s.HtB2[species] * d + 137 - (d * d) * (s.HtB3[species] * s.HtShape[species])) / 100;
    const double L = CrownLengthOf(species, d, basal, h, density);
    s.CrownLength[t] = L > h ? h : L;
    s.CrownBase[t] = h - s.CrownLength[t];
    (*impl_->leafById)[s.TreeID[t]] = 0;
    return s.TreeID[t];
}

std::string Simulation::Save() const
{
    SnapshotHeader head;
    head.program = Version();
    head.inputIdentity = InputIdentity(impl_->runText);
    head.record = impl_->record;
    head.replicate = 1;
    head.year = impl_->st->kyr;
    return WriteSnapshot(*impl_->st, head);
}

std::string Version() { return QUARN_VERSION; }

}  // namespace quarn
