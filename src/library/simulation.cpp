// quarn::Simulation: one record of a run file on a ModelState of its own, driven year by year
// as the run driver drives it (src/driver/run_driver.cpp), without its reports.
#include "quarn/simulation.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "canopy/crown.h"
#include "driver/read_record.h"
#include "driver/run_session.h"
#include "driver/year_run.h"
#include "export/stand_rows.h"
#include "library/default_floating_point.h"
#include "library/trimmed_message.h"
#include "run_file/run_file_reader.h"
#include "setup/set_up_record.h"
#include "snapshot/snapshot.h"
#include "state/input_error.h"
#include "state/model_state.h"
#include "state/tree_measures.h"

namespace quarn {

struct Simulation::Impl {
    std::string runText;
    std::string runFileName;
    int record = 0;
    std::unique_ptr<ModelState> st = std::make_unique<ModelState>();
    // The deaths and new stems of the last Step(), taken at its end (a Remove() or Plant()
    // moves the entries the year's facts name).
    YearEvents events;
    // The years run without text reports, rows or interventions.
    TextReports noReports;
    YearOutputs outputs{noReports, nullptr, nullptr, nullptr, false};
    // Leaf area by tree identifier after a Remove() or Plant(), until the next Step(): the crown
    // slices of the last pass are filed by the tree's old place in the list.
    std::optional<std::map<int, double>> leafById;

    Impl(std::string text, std::string name, const SimulationOptions& /*options*/)
        : runText(std::move(text)), runFileName(std::move(name))
    {
        Prepare(*st);
    }

    // What the run driver sets on a state before its first record.
    void Prepare(ModelState& s) const
    {
        s.LayerStep = 0.2;
        s.ExtCoef = 0.4;
        s.stoprun = 0;
        s.SpecEndCode = -999;
    }

    // Reads and sets up record `wanted` on the fresh state as if it were the only record of its
    // run file (as a unit of an ensemble reads it); the records before it are only read, to find
    // where it begins.
    void ReadRecord(int wanted)
    {
        ModelState& s = *st;
        if (wanted < 1) throw Error(runFileName + ": record " + std::to_string(wanted) + " does not exist (they count from 1)");
        const auto noSuchRecord = [&](int records) {
            return Error(runFileName + ": it holds " + std::to_string(records) + " plot records, record " +
                         std::to_string(wanted) + " does not exist");
        };
        const auto refused = [&](const PlotRecord& rec, int r) {
            if (rec.kind == RecordKind::TooLarge) {
                throw Error(runFileName + Trimmed(TooLargeMessage(rec)).substr(std::string("Error in run file").size()));
            }
            if (rec.kind == RecordKind::EndOfFile && r == 1) throw Error(runFileName + ": it holds no plot record");
            if (rec.kind != RecordKind::Plot) throw noSuchRecord(r - 1);
        };
        RunFileReader reader{std::string_view(runText)};
        try {
            for (int r = 1; r < wanted; ++r) {
                RecordRead got = reader.Next();
                if (got.inputError) throw *got.inputError;
                if (got.failure) throw *got.failure;
                refused(got.record, r);
                if (!reader.DropSeparator()) throw noSuchRecord(r);
            }
            s.ngaps = 0;
            s.recordNumber = wanted;
            const PlotRecord rec = ::ReadRecord(s, reader, static_cast<const TextReports*>(nullptr));
            refused(rec, wanted);
            if (s.initmode != 0) RunSetUpYear(s, outputs);  // a tree list was set up
        } catch (const InputError& e) {
            throw Error(runFileName + ", line " + std::to_string(e.line) + ": " + e.sentence);
        } catch (const RunFailure& e) {
            throw Error(runFileName + ": " + Trimmed(e.message));
        }
        record = wanted;
    }

    void KeepEvents()
    {
        const ModelState& s = *st;
        events.events.clear();
        for (const MortalityFacts::Death& d : s.facts.mortality.deaths) {
            events.events.push_back({d.id, d.sp, d.dbh, d.cause == TreeDeath::stress ? "stress" : "chance"});
        }
        // The year runs no intervention or rule: the stems placed are still entries first..last.
        const RegenerationFacts& regen = s.facts.regeneration;
        for (int i = regen.first; i <= regen.last && i <= s.ntrees; ++i) {
            events.events.push_back({s.TreeID[i], s.TreeSpec[i], s.dbh[i], "established"});
        }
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
    const DefaultFloatingPoint fp;  // the model's own rounding, whatever the caller set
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
    const DefaultFloatingPoint fp;  // the model's own rounding, whatever the caller set
    ModelState& s = *impl_->st;
    if (s.kyr >= s.nyears) return false;
    s.kyr += 1;
    impl_->leafById.reset();
    try {
        RunYear(s, impl_->outputs);
        impl_->KeepEvents();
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
    const DefaultFloatingPoint fp;  // the model's own rounding, whatever the caller set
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
    const DefaultFloatingPoint fp;  // the model's own rounding, whatever the caller set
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
    w.degreeDays = s.facts.climate.Degd;
    w.droughtIndex = s.facts.climate.DDI;
    w.evapotranspiration_cm = s.facts.climate.totalPET;
    w.growingSeasonStart_day = s.BegGrowSeas;
    w.growingSeasonEnd_day = s.EndGrowSeas;
    w.soilWater_cm = s.SoilWater;
    return w;
}

YearEvents Simulation::Events() const
{
    YearEvents out = impl_->events;
    out.year = impl_->st->kyr;
    return out;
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
    const DefaultFloatingPoint fp;  // the model's own rounding, whatever the caller set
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
    // The crown as the set-up of a record's initial trees gives it (SetInitialCrown), from
    // the stand's density and basal area with the new tree.
    const double density = s.ntrees * 10000.0 / s.SampleArea;
    double basal = 0;
    for (int i = 1; i <= s.ntrees; ++i) basal += BasalArea(s.dbh[i]);
    basal = basal * 10000 / s.SampleArea;
    SetInitialCrown(s, t, density, basal);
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
