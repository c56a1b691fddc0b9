// The compiled half of the R package: quarn::Simulation behind an external pointer, its views as
// data frames, and the in-memory run of a whole run file (quarn/run.h) as a named list of data
// frames. A pending interrupt (Ctrl-C, Esc) stops a plot between two years and a run within
// about 0.1 s.
#include <Rcpp.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quarn/run.h"
#include "quarn/simulation.h"

namespace {

using SimPtr = Rcpp::XPtr<quarn::Simulation>;

// Every function below that takes a plot passes through here. XPtr itself refuses an SEXP that is
// no external pointer; the test adds the case of one whose address is null, which is how R brings
// it back from a saved session.
SimPtr Live(SEXP plot)
{
    SimPtr p(plot);
    if (p.get() == nullptr) Rcpp::stop("the plot is no longer there (a saved R session does not keep it)");
    return p;
}

// Built from both ends of the vector, so zero bytes inside it are kept. Being a copy, it can be
// used where R's memory must not be touched.
std::string RawText(const Rcpp::RawVector& raw) { return std::string(raw.begin(), raw.end()); }

}  // namespace

// [[Rcpp::export(.quarn_plot_new)]]
SEXP QuarnPlotNew(Rcpp::RawVector text, int record, int language, std::string name)
{
    quarn::SimulationOptions options;
    options.language = language;
    // The unique_ptr owns the simulation until release() hands it to the XPtr, whose `true`
    // registers a finalizer that deletes it once R collects the pointer. If the constructor
    // throws, no pointer reaches R.
    auto sim = std::make_unique<quarn::Simulation>(RawText(text), record, options, name);
    return SimPtr(sim.release(), true);
}

// [[Rcpp::export(.quarn_plot_restore)]]
SEXP QuarnPlotRestore(Rcpp::RawVector text, Rcpp::RawVector snapshot, int language)
{
    quarn::SimulationOptions options;
    options.language = language;
    // Restore returns a value, from which the heap object is made; ownership then passes to R as
    // in QuarnPlotNew.
    auto sim = std::make_unique<quarn::Simulation>(quarn::Simulation::Restore(RawText(text), RawText(snapshot), "snapshot", options));
    return SimPtr(sim.release(), true);
}

// [[Rcpp::export(.quarn_plot_step)]]
int QuarnPlotStep(SEXP plot, int years)
{
    SimPtr sim = Live(plot);
    // An integer NA from R arrives as the smallest int and is refused here as negative.
    if (years < 0) Rcpp::stop("step: years must be 0 or more, found " + std::to_string(years));
    int done = 0;
    // The test on `done` comes first, so no step beyond `years` is simulated, and a step that
    // returns false is not counted. An interrupt leaves through an exception: the count is lost,
    // but the years already simulated stay in the plot.
    while (done < years && sim->Step()) {
        ++done;
        Rcpp::checkUserInterrupt();
    }
    return done;
}

// [[Rcpp::export(.quarn_plot_info)]]
Rcpp::List QuarnPlotInfo(SEXP plot)
{
    SimPtr sim = Live(plot);
    Rcpp::CharacterVector codes;
    // Species numbers start at 1, as R's indices do, so element s of the vector in R is the code
    // of species s.
    for (int s = 1; s <= sim->SpeciesCount(); ++s) codes.push_back(sim->SpeciesCode(s));
    return Rcpp::List::create(Rcpp::Named("year") = sim->Year(), Rcpp::Named("years") = sim->Years(),
                              Rcpp::Named("record") = sim->Record(), Rcpp::Named("plot_number") = sim->PlotNumber(),
                              Rcpp::Named("plot_name") = sim->PlotName(),
                              Rcpp::Named("plot_area_m2") = sim->PlotArea_m2(), Rcpp::Named("species") = codes);
}

// [[Rcpp::export(.quarn_plot_trees)]]
Rcpp::DataFrame QuarnPlotTrees(SEXP plot)
{
    const std::vector<quarn::Tree> trees = Live(plot)->Trees();
    const R_xlen_t n = static_cast<R_xlen_t>(trees.size());
    Rcpp::IntegerVector id(n), species(n);
    Rcpp::CharacterVector code(n);
    Rcpp::NumericVector x(n), y(n), dbh(n), height(n), base(n), width(n), leaf(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        const quarn::Tree& t = trees[static_cast<size_t>(i)];
        id[i] = t.id;
        species[i] = t.species;
        code[i] = t.code;
        x[i] = t.x_m;
        y[i] = t.y_m;
        dbh[i] = t.dbh_cm;
        height[i] = t.height_m;
        base[i] = t.crownBase_m;
        width[i] = t.crownWidth_m;
        leaf[i] = t.leafArea_m2;
    }
    // stringsAsFactors is read by Rcpp as an option and adds no column; it keeps the codes as
    // text.
    return Rcpp::DataFrame::create(Rcpp::Named("tree_id") = id, Rcpp::Named("species") = species,
                                   Rcpp::Named("code") = code, Rcpp::Named("x_m") = x, Rcpp::Named("y_m") = y,
                                   Rcpp::Named("dbh_cm") = dbh, Rcpp::Named("height_m") = height,
                                   Rcpp::Named("crown_base_m") = base, Rcpp::Named("crown_width_m") = width,
                                   Rcpp::Named("leaf_area_m2") = leaf, Rcpp::Named("stringsAsFactors") = false);
}

// [[Rcpp::export(.quarn_plot_stand)]]
Rcpp::List QuarnPlotStand(SEXP plot)
{
    // Taken once, so that the totals and the species rows come from the same tally.
    const quarn::StandTally stand = Live(plot)->Stand();
    const R_xlen_t n = static_cast<R_xlen_t>(stand.species.size());
    Rcpp::IntegerVector species(n);
    Rcpp::CharacterVector code(n);
    Rcpp::NumericVector stems(n), basal(n), biomass(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        const quarn::SpeciesTally& s = stand.species[static_cast<size_t>(i)];
        species[i] = s.species;
        code[i] = s.code;
        stems[i] = s.stemsPerHa;
        basal[i] = s.basalArea_m2PerHa;
        biomass[i] = s.biomass_kgPerHa;
    }
    return Rcpp::List::create(
        Rcpp::Named("stems_per_ha") = stand.stemsPerHa, Rcpp::Named("basal_area_m2_per_ha") = stand.basalArea_m2PerHa,
        Rcpp::Named("biomass_kg_per_ha") = stand.biomass_kgPerHa, Rcpp::Named("leaf_area_index") = stand.leafAreaIndex,
        Rcpp::Named("species") = Rcpp::DataFrame::create(
            Rcpp::Named("species") = species, Rcpp::Named("code") = code, Rcpp::Named("stems_per_ha") = stems,
            Rcpp::Named("basal_area_m2_per_ha") = basal, Rcpp::Named("biomass_kg_per_ha") = biomass,
            Rcpp::Named("stringsAsFactors") = false));
}

// [[Rcpp::export(.quarn_plot_weather)]]
Rcpp::List QuarnPlotWeather(SEXP plot)
{
    const quarn::YearWeather w = Live(plot)->Weather();
    return Rcpp::List::create(
        Rcpp::Named("year") = w.year,
        Rcpp::Named("temperature_c") = Rcpp::NumericVector(w.temperature_C.begin(), w.temperature_C.end()),
        Rcpp::Named("rain_cm") = Rcpp::NumericVector(w.rain_cm.begin(), w.rain_cm.end()),
        Rcpp::Named("degree_days") = w.degreeDays, Rcpp::Named("drought_index") = w.droughtIndex,
        Rcpp::Named("evapotranspiration_cm") = w.evapotranspiration_cm,
        Rcpp::Named("growing_season_start_day") = w.growingSeasonStart_day,
        Rcpp::Named("growing_season_end_day") = w.growingSeasonEnd_day, Rcpp::Named("soil_water_cm") = w.soilWater_cm);
}

// [[Rcpp::export(.quarn_plot_remove)]]
void QuarnPlotRemove(SEXP plot, Rcpp::IntegerVector ids)
{
    Live(plot)->Remove(std::vector<int>(ids.begin(), ids.end()));
}

// [[Rcpp::export(.quarn_plot_plant)]]
int QuarnPlotPlant(SEXP plot, int species, double x, double y, double dbh)
{
    return Live(plot)->Plant(species, x, y, dbh);
}

// [[Rcpp::export(.quarn_plot_save)]]
Rcpp::RawVector QuarnPlotSave(SEXP plot)
{
    // The bytes go into a raw vector because an R string cannot hold a zero byte; QuarnPlotRestore
    // takes such a vector back.
    const std::string bytes = Live(plot)->Save();
    return Rcpp::RawVector(bytes.begin(), bytes.end());
}

// [[Rcpp::export(.quarn_run)]]
Rcpp::List QuarnRun(Rcpp::RawVector text, Rcpp::List options)
{
    quarn::RunSettings s;
    s.commandLine = "quarn_run";
    // A missing name and a NULL count the same: the setting keeps its RunSettings default. The
    // name is tested first because options[key] throws for one that is not there.
    const auto has = [&](const char* key) { return options.containsElementNamed(key) && !Rf_isNull(options[key]); };
    if (has("run_file_name")) s.runFileName = Rcpp::as<std::string>(options["run_file_name"]);
    if (has("language")) s.language = Rcpp::as<int>(options["language"]);
    if (has("intervention_name")) {
        s.interventionName = Rcpp::as<std::string>(options["intervention_name"]);
        // Read when the name is given, and needed then; a text without its name is ignored.
        // management_text goes the same way.
        s.interventionText = RawText(options["intervention_text"]);
    }
    if (has("management_name")) {
        s.managementName = Rcpp::as<std::string>(options["management_name"]);
        s.managementText = RawText(options["management_text"]);
    }
    if (has("climate")) s.climateFile = Rcpp::as<std::string>(options["climate"]);
    if (has("climate_first_year")) s.climateFirstYear = Rcpp::as<int>(options["climate_first_year"]);
    if (has("warming")) s.warming = Rcpp::as<double>(options["warming"]);
    if (has("precipitation_change")) s.precipitationChange = Rcpp::as<double>(options["precipitation_change"]);
    if (has("trend_from_year")) s.trendFromYear = Rcpp::as<int>(options["trend_from_year"]);
    if (has("tables")) s.tables = Rcpp::as<std::vector<std::string>>(options["tables"]);
    if (has("tree_every")) s.treeEvery = Rcpp::as<int>(options["tree_every"]);
    if (has("threads")) s.threads = Rcpp::as<int>(options["threads"]);
    if (has("replicates")) s.replicates = Rcpp::as<int>(options["replicates"]);
    if (has("jobs")) s.jobs = Rcpp::as<int>(options["jobs"]);
    if (has("rng")) s.rng = Rcpp::as<std::string>(options["rng"]);
    if (has("seed")) {
        const double seed = Rcpp::as<double>(options["seed"]);
        // The seed comes as a double, exact for whole numbers up to 2^53. The range is tested
        // before the cast, which is undefined for negative or too large values; 3.5 casts to 3 and
        // fails the comparison. The negated condition refuses NA and NaN as well, since
        // comparisons with them are false.
        if (!(seed >= 0 && seed <= 9007199254740992.0 && seed == static_cast<double>(static_cast<std::uint64_t>(seed)))) {
            Rcpp::stop("seed must be a whole number from 0 to 2^53");
        }
        s.seed = static_cast<std::uint64_t>(seed);
    }
    // Copied out of R on this thread: the worker reads runText and s, plain C++ data, and both
    // must outlive it, as the task holds them by reference.
    const std::string runText = RawText(text);

    // The run goes on in a thread of its own while this one looks for an interrupt.
    std::packaged_task<std::vector<quarn::ResultTable>()> task([&] { return quarn::RunTables(runText, s); });
    std::future<std::vector<quarn::ResultTable>> done = task.get_future();
    std::thread worker(std::move(task));
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        try {
            // Rcpp reports the interrupt as a C++ exception, not as R's long jump, so the catch
            // below gets to run.
            Rcpp::checkUserInterrupt();
        } catch (...) {
            // The order matters: ask the run to stop, wait until it has, and then clear the
            // request, which a run still at work could miss. The join must also come before the
            // rethrow, since destroying a joinable std::thread ends the process.
            quarn::RequestStop();
            worker.join();
            quarn::ClearStop();
            throw;
        }
    }
    worker.join();
    // Rethrows what the run threw, after the join, so that the exception passes no joinable
    // thread.
    const std::vector<quarn::ResultTable> tables = done.get();

    Rcpp::List out(tables.size());
    Rcpp::CharacterVector names(tables.size());
    for (size_t k = 0; k < tables.size(); ++k) {
        const quarn::ResultTable& t = tables[k];
        const R_xlen_t n = static_cast<R_xlen_t>(t.rows.size());
        Rcpp::List columns(t.columns.size());
        for (size_t c = 0; c < t.columns.size(); ++c) {
            switch (t.types[c]) {
            case quarn::CellType::integer: {
                // Doubles hold every integer of the tables exactly (identifiers, years, counts).
                Rcpp::NumericVector v(n, NA_REAL);
                // Stays true for a column of NULLs or without rows, which thus becomes an integer
                // column.
                bool small = true;
                for (R_xlen_t r = 0; r < n; ++r) {
                    if (const auto* i = std::get_if<std::int64_t>(&t.rows[static_cast<size_t>(r)][c])) {
                        v[r] = static_cast<double>(*i);
                        // R's integers have 32 bits, with the smallest value taken by NA. Values
                        // from -2147483646 to 2147483647 pass; a single 2147483648 leaves the
                        // whole column as doubles.
                        small = small && *i > -2147483647LL && *i <= 2147483647LL;
                    }
                }
                if (small) {
                    // The conversion turns NA_REAL into the integer NA, so NULLs survive it.
                    columns[c] = Rcpp::as<Rcpp::IntegerVector>(v);
                } else {
                    columns[c] = v;
                }
                break;
            }
            case quarn::CellType::real: {
                Rcpp::NumericVector v(n, NA_REAL);
                for (R_xlen_t r = 0; r < n; ++r) {
                    if (const auto* d = std::get_if<double>(&t.rows[static_cast<size_t>(r)][c])) v[r] = *d;
                }
                columns[c] = v;
                break;
            }
            case quarn::CellType::text: {
                Rcpp::CharacterVector v(n, NA_STRING);
                for (R_xlen_t r = 0; r < n; ++r) {
                    if (const auto* x = std::get_if<std::string>(&t.rows[static_cast<size_t>(r)][c])) {
                        // Marked as UTF-8, so that R reads non-ASCII text correctly whatever the
                        // session's locale.
                        v[r] = Rcpp::String(*x, CE_UTF8);
                    }
                }
                columns[c] = v;
                break;
            }
            }
        }
        columns.attr("names") = Rcpp::wrap(t.columns);
        columns.attr("class") = "data.frame";
        // R's short form of the row names 1 to n: for 3 rows it is NA, -3. Without this attribute
        // R would count no rows, however long the columns are.
        columns.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(n));
        out[k] = columns;
        names[k] = t.name;
    }
    out.attr("names") = names;
    return out;
}

// [[Rcpp::export(.quarn_version)]]
std::string QuarnVersion() { return quarn::Version(); }
