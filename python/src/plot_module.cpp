// The compiled half of the Python package (quarn._quarn): quarn::Simulation as a class whose
// views are plain dicts of lists, and the in-memory run of a whole run file (quarn/run.h) as
// columns of Python values, which python/quarn/__init__.py turns into DataFrames. The model
// runs without the GIL; a pending Ctrl-C stops step() between two years.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <exception>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quarn/run.h"
#include "quarn/simulation.h"

namespace py = pybind11;

namespace {

// Turns one record per tree into one list per field. The lists are filled in the same pass, so
// index i means the same tree in each of them, in the order of `trees`. A plot without trees still
// gives every key, each with an empty list.
py::dict TreeColumns(const std::vector<quarn::Tree>& trees)
{
    std::vector<int> id, species;
    std::vector<std::string> code;
    std::vector<double> x, y, dbh, height, crownBase, crownWidth, leafArea;
    for (const quarn::Tree& t : trees) {
        id.push_back(t.id);
        species.push_back(t.species);
        code.push_back(t.code);
        x.push_back(t.x_m);
        y.push_back(t.y_m);
        dbh.push_back(t.dbh_cm);
        height.push_back(t.height_m);
        crownBase.push_back(t.crownBase_m);
        crownWidth.push_back(t.crownWidth_m);
        leafArea.push_back(t.leafArea_m2);
    }
    // Each assignment copies its vector into a new Python list, so this part needs the GIL, and a
    // caller who edits the dict does not change the simulation.
    py::dict d;
    d["tree_id"] = id;
    d["species"] = species;
    d["code"] = code;
    d["x_m"] = x;
    d["y_m"] = y;
    d["dbh_cm"] = dbh;
    d["height_m"] = height;
    d["crown_base_m"] = crownBase;
    d["crown_width_m"] = crownWidth;
    d["leaf_area_m2"] = leafArea;
    return d;
}

// Gives the tally at two levels: the stand's own totals as single numbers, and under "species" a
// nested dict of parallel lists with one entry per species tally. A key such as stems_per_ha
// occurs at both levels, a number outside and a list inside.
py::dict StandColumns(const quarn::StandTally& stand)
{
    std::vector<int> species;
    std::vector<std::string> code;
    std::vector<double> stems, basal, biomass;
    for (const quarn::SpeciesTally& s : stand.species) {
        species.push_back(s.species);
        code.push_back(s.code);
        stems.push_back(s.stemsPerHa);
        basal.push_back(s.basalArea_m2PerHa);
        biomass.push_back(s.biomass_kgPerHa);
    }
    py::dict bySpecies;
    bySpecies["species"] = species;
    bySpecies["code"] = code;
    bySpecies["stems_per_ha"] = stems;
    bySpecies["basal_area_m2_per_ha"] = basal;
    bySpecies["biomass_kg_per_ha"] = biomass;
    py::dict d;
    d["stems_per_ha"] = stand.stemsPerHa;
    d["basal_area_m2_per_ha"] = stand.basalArea_m2PerHa;
    d["biomass_kg_per_ha"] = stand.biomass_kgPerHa;
    d["leaf_area_index"] = stand.leafAreaIndex;
    d["species"] = bySpecies;
    return d;
}

py::dict WeatherFields(const quarn::YearWeather& w)
{
    py::dict d;
    d["year"] = w.year;
    d["temperature_c"] = std::vector<double>(w.temperature_C.begin(), w.temperature_C.end());
    d["rain_cm"] = std::vector<double>(w.rain_cm.begin(), w.rain_cm.end());
    d["degree_days"] = w.degreeDays;
    d["drought_index"] = w.droughtIndex;
    d["evapotranspiration_cm"] = w.evapotranspiration_cm;
    d["growing_season_start_day"] = w.growingSeasonStart_day;
    d["growing_season_end_day"] = w.growingSeasonEnd_day;
    d["soil_water_cm"] = w.soilWater_cm;
    return d;
}

// Simulates up to `years` years, the GIL released during each; stops early at the record's
// last year. A signal handler that raised (KeyboardInterrupt) ends it between two years.
int StepYears(quarn::Simulation& sim, int years)
{
    if (years < 0) throw py::value_error("step: years must be 0 or more, found " + std::to_string(years));
    int done = 0;
    while (done < years) {
        bool stepped = false;
        {
            // Released in a scope of its own, so that the GIL is held again before
            // PyErr_CheckSignals below, which needs it.
            py::gil_scoped_release release;
            stepped = sim.Step();
        }
        // A step that did not take place leaves the loop before it is counted: with 3 years left
        // in the record and years = 5, the result is 3.
        if (!stepped) break;
        ++done;
        // The years simulated so far stay in `sim` when this throws; the caller gets the handler's
        // exception instead of the count.
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
    return done;
}

// A table as (name, [(column, type, values, nulls)]): integer columns an int64 array with a
// bool array marking NULLs (None when there is none), real columns a float64 array (NULL as
// NaN), text columns a list of str (NULL as None).
py::tuple TableColumns(const quarn::ResultTable& t)
{
    // columns and types run in parallel, and each row needs a cell for each column. Below,
    // std::get_if gives null for a cell that holds anything but the column's own type, so such a
    // cell comes out as a NULL.
    const size_t n = t.rows.size();
    py::list columns;
    for (size_t c = 0; c < t.columns.size(); ++c) {
        switch (t.types[c]) {
        case quarn::CellType::integer: {
            py::array_t<std::int64_t> values(static_cast<py::ssize_t>(n));
            py::array_t<bool> nulls(static_cast<py::ssize_t>(n));
            auto v = values.mutable_unchecked<1>();
            auto m = nulls.mutable_unchecked<1>();
            bool anyNull = false;
            for (size_t r = 0; r < n; ++r) {
                const auto* i = std::get_if<std::int64_t>(&t.rows[r][c]);
                // A NULL is stored as 0 and told from a real 0 by the mask alone: cells 4, NULL, 0
                // give values 4, 0, 0 and nulls false, true, false.
                v(static_cast<py::ssize_t>(r)) = i != nullptr ? *i : 0;
                m(static_cast<py::ssize_t>(r)) = i == nullptr;
                anyNull = anyNull || i == nullptr;
            }
            // The mask is handed over when at least one cell is NULL; a column without any, or a
            // table without rows, passes None.
            columns.append(py::make_tuple(t.columns[c], "integer", values, anyNull ? py::object(nulls) : py::none()));
            break;
        }
        case quarn::CellType::real: {
            py::array_t<double> values(static_cast<py::ssize_t>(n));
            auto v = values.mutable_unchecked<1>();
            for (size_t r = 0; r < n; ++r) {
                const auto* d = std::get_if<double>(&t.rows[r][c]);
                v(static_cast<py::ssize_t>(r)) = d != nullptr ? *d : std::numeric_limits<double>::quiet_NaN();
            }
            columns.append(py::make_tuple(t.columns[c], "real", values, py::none()));
            break;
        }
        case quarn::CellType::text: {
            // A text repeated from the row before is the same Python object (a text column often repeats one value).
            py::list values(n);
            // Points into t.rows, which stays unchanged during the loop. The list made above
            // starts with unset slots, so each row must assign its own, the NULL branch included.
            const std::string* last = nullptr;
            py::object lastObject = py::none();
            for (size_t r = 0; r < n; ++r) {
                const auto* x = std::get_if<std::string>(&t.rows[r][c]);
                if (x == nullptr) {
                    values[r] = py::none();
                    continue;
                }
                // A NULL row leaves `last` and lastObject alone, so "oak", NULL, "oak" needs one
                // Python string, while "oak", "elm", "oak" makes three, as the comparison goes
                // back no further than the last text seen.
                if (last == nullptr || *last != *x) {
                    lastObject = py::str(*x);
                    last = x;
                }
                values[r] = lastObject;
            }
            columns.append(py::make_tuple(t.columns[c], "text", values, py::none()));
            break;
        }
        }
    }
    return py::make_tuple(t.name, columns);
}

// The results of one in-memory run, kept whole so that to_sqlite writes them as they came.
struct RunResults {
    std::vector<quarn::ResultTable> tables;
};

}  // namespace

PYBIND11_MODULE(_quarn, m)
{
    m.doc() = "QUARN's model library: a plot record simulated year by year";
    py::register_exception<quarn::Error>(m, "Error", PyExc_RuntimeError);
    m.def("version", &quarn::Version);

    // No constructor is bound, so Python gets a RunResults from run_tables. tables() builds new
    // Python values on each call and leaves the C++ tables as they are for to_sqlite.
    py::class_<RunResults>(m, "RunResults")
        .def("tables", [](const RunResults& r) {
            py::list out;
            for (const quarn::ResultTable& t : r.tables) out.append(TableColumns(t));
            return out;
        })
        .def("to_sqlite", [](const RunResults& r, const std::string& path) {
            // Writing needs no Python object: r.tables is C++ data and path was converted before
            // the call.
            py::gil_scoped_release release;
            quarn::WriteSqlite(r.tables, path);
        });

    m.def(
        "run_tables",
        [](py::bytes runText, py::dict options) {
            std::string text = runText;
            quarn::RunSettings s;
            s.commandLine = "quarn.run";
            // An absent key and a None both give None, and the setting then keeps its default from
            // RunSettings. The explicit py::object on both sides gives the conditional a single
            // type.
            const auto get = [&](const char* key) -> py::object { return options.contains(key) ? py::object(options[key]) : py::object(py::none()); };
            if (!get("run_file_name").is_none()) s.runFileName = get("run_file_name").cast<std::string>();
            if (!get("language").is_none()) s.language = get("language").cast<int>();
            if (!get("intervention_name").is_none()) {
                s.interventionName = get("intervention_name").cast<std::string>();
                // The text goes with the name: it is read when a name is given and must then be
                // bytes, as None fails this cast; a text without a name is ignored. The management
                // pair below works the same way.
                s.interventionText = std::string(get("intervention_text").cast<py::bytes>());
            }
            if (!get("management_name").is_none()) {
                s.managementName = get("management_name").cast<std::string>();
                s.managementText = std::string(get("management_text").cast<py::bytes>());
            }
            if (!get("climate").is_none()) s.climateFile = get("climate").cast<std::string>();
            if (!get("climate_first_year").is_none()) s.climateFirstYear = get("climate_first_year").cast<int>();
            if (!get("warming").is_none()) s.warming = get("warming").cast<double>();
            if (!get("precipitation_change").is_none()) s.precipitationChange = get("precipitation_change").cast<double>();
            if (!get("trend_from_year").is_none()) s.trendFromYear = get("trend_from_year").cast<int>();
            if (!get("tables").is_none()) s.tables = get("tables").cast<std::vector<std::string>>();
            if (!get("tree_every").is_none()) s.treeEvery = get("tree_every").cast<int>();
            if (!get("threads").is_none()) s.threads = get("threads").cast<int>();
            if (!get("replicates").is_none()) s.replicates = get("replicates").cast<int>();
            if (!get("jobs").is_none()) s.jobs = get("jobs").cast<int>();
            if (!get("rng").is_none()) s.rng = get("rng").cast<std::string>();
            if (!get("seed").is_none()) s.seed = get("seed").cast<std::uint64_t>();
            // The run goes on in a thread of its own while this one, without the GIL, looks
            // for a Ctrl-C every 0.1 s: then the run is asked to stop as the command line's is.
            RunResults results;
            // The task borrows text and s by reference, so this call must not return before the
            // worker is joined. An exception thrown in the run is kept in the future instead of
            // ending the process. The future is taken first, because the task is then moved into
            // the thread.
            std::packaged_task<std::vector<quarn::ResultTable>()> task([&] { return quarn::RunTables(text, s); });
            std::future<std::vector<quarn::ResultTable>> done = task.get_future();
            std::thread worker(std::move(task));
            bool interrupted = false;
            for (;;) {
                {
                    py::gil_scoped_release release;
                    // Leaving the scope takes the GIL back, on this break too, so the code after
                    // the loop holds it. A run that ends within the 0.1 s wakes the wait at once.
                    if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) break;
                }
                // After the first interrupt the loop goes on waiting for the run to end, with the
                // Python exception pending; `interrupted` keeps signals from being checked again
                // on top of it. Python runs signal handlers in its main thread, so a call made
                // from another thread finds none here.
                if (!interrupted && PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    quarn::RequestStop();
                }
            }
            worker.join();
            // The join comes first: cleared earlier, the request could be missed by a run still at
            // work. Once interrupted, the call raises even if the run managed to finish, and
            // whatever the future holds is dropped.
            if (interrupted) {
                quarn::ClearStop();
                throw py::error_already_set();
            }
            // Throws here, on the calling thread and with the GIL held, what the run threw, if it
            // did.
            results.tables = done.get();
            return results;
        },
        py::arg("text"), py::arg("options"));

    py::class_<quarn::Simulation>(m, "Simulation")
        .def(py::init([](py::bytes runText, int record, int language, std::string name) {
                 // The bytes are copied to a C++ string before the GIL is released, as reading a
                 // Python object needs it; the model is then built from C++ values alone.
                 std::string text = runText;
                 quarn::SimulationOptions options;
                 options.language = language;
                 py::gil_scoped_release release;
                 return quarn::Simulation(std::move(text), record, options, std::move(name));
             }),
             py::arg("text"), py::arg("record") = 1, py::arg("language") = 1, py::arg("name") = "run file")
        .def_static(
            "restore",
            [](py::bytes runText, py::bytes snapshot, std::string name, int language) {
                std::string text = runText;
                quarn::SimulationOptions options;
                options.language = language;
                // Copied under the GIL like the text. The string can hold zero bytes, and save()
                // returns bytes and not str for the same kind of data.
                std::string bytes = snapshot;
                py::gil_scoped_release release;
                return quarn::Simulation::Restore(std::move(text), bytes, std::move(name), options);
            },
            py::arg("text"), py::arg("snapshot"), py::arg("name") = "snapshot", py::arg("language") = 1)
        .def("step", &StepYears, py::arg("years") = 1)
        .def_property_readonly("year", &quarn::Simulation::Year)
        .def_property_readonly("years", &quarn::Simulation::Years)
        .def_property_readonly("record", &quarn::Simulation::Record)
        .def_property_readonly("plot_number", &quarn::Simulation::PlotNumber)
        .def_property_readonly("plot_name", &quarn::Simulation::PlotName)
        .def_property_readonly("plot_area_m2", &quarn::Simulation::PlotArea_m2)
        .def_property_readonly("species_count", &quarn::Simulation::SpeciesCount)
        .def("species_code", &quarn::Simulation::SpeciesCode)
        .def("trees", [](const quarn::Simulation& sim) { return TreeColumns(sim.Trees()); })
        .def("stand", [](const quarn::Simulation& sim) { return StandColumns(sim.Stand()); })
        .def("weather", [](const quarn::Simulation& sim) { return WeatherFields(sim.Weather()); })
        .def("events",
             [](const quarn::Simulation& sim) {
                 // Row k of the four lists is the same event, in the order the simulation holds
                 // them; without events the four keys are there with empty lists.
                 py::dict columns;
                 py::list id, species, dbh, what;
                 for (const quarn::TreeEvent& e : sim.Events().events) {
                     id.append(e.id);
                     species.append(e.species);
                     dbh.append(e.dbh_cm);
                     what.append(e.what);
                 }
                 columns["tree_id"] = id;
                 columns["species"] = species;
                 columns["dbh_cm"] = dbh;
                 columns["what"] = what;
                 return columns;
             })
        .def("remove", &quarn::Simulation::Remove, py::arg("ids"))
        .def("plant", &quarn::Simulation::Plant, py::arg("species"), py::arg("x"), py::arg("y"), py::arg("dbh"))
        .def("save", [](const quarn::Simulation& sim) { return py::bytes(sim.Save()); });
}
