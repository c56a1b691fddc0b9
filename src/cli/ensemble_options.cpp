/*
 * Turns the ensemble's command-line options into settings the run can use, in two stages.
 * Registration binds each option to a field and attaches checks that refuse bad text while the
 * command line is parsed. Resolution must follow parsing: it tests which options fit together,
 * converts the seed and shard texts to numbers and fills in defaults that depend on other options.
 * The number of units is tested separately, since it needs the record count of the run file.
 * Refusals come back as message text, and an empty string means success.
 */
#include "cli/ensemble_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string_view>
#include <tuple>

#include "cli/whole_number_option.h"
#include "ensemble/worker_pool.h"

// The whole text must be decimal digits: from_chars takes no leading space or sign here, reports
// overflow through ec, and leaves ptr short of the end for text such as "12x".
std::optional<std::uint64_t> ParseSeed(const std::string& text)
{
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

// Splits at the first slash and needs a complete number on both sides, so "3/8" gives {3, 8},
// while "1/2/3" fails because "2/3" is not a number.
std::optional<std::pair<std::size_t, std::size_t>> ParseShard(const std::string& text)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<std::size_t> {
        std::size_t v = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 10);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
        return v;
    };
    const auto k = number(std::string_view(text).substr(0, slash));
    const auto n = number(std::string_view(text).substr(slash + 1));
    // K counts from zero, so with N = 8 the last accepted shard is 7/8 and 8/8 is refused.
    if (!k || !n || *n == 0 || *k >= *n) return std::nullopt;
    return std::pair{*k, *n};
}

// Tells a value typed by the user from a default, which the bound field alone cannot show. A null
// pointer, as for an option that was not registered, counts as not given.
bool EnsembleOptions::Given(const CLI::Option* option) const { return option != nullptr && option->count() > 0; }

// CLI11 keeps references to the fields of `options` and writes them during parsing, so `options`
// must outlive the parse. The stored option pointers belong to `run`, which must therefore still
// exist when they are queried.
void AddEnsembleOptions(CLI::App& run, EnsembleOptions& options)
{
    options.replicatesOption =
        run.add_option("--replicates", options.replicates,
                       "Ensemble: replicates of every record, each with its own random stream, 1 to 100000000 (default: 1)")
            ->type_name("N")
            ->check(WholeNumber(1, kMaxEnsembleUnits));
    // Read as text: CLI11 would wrap a negative seed and clip one above 2^64-1.
    options.seedOption =
        run.add_option("--seed", options.seedText, "Seed of the ensemble's random streams, 0 to 2^64-1 (default: 1)")
            ->type_name("S")
            ->check(CLI::Validator(
                [](std::string& v) {
                    // A CLI11 validator accepts by returning an empty string; other text is the
                    // error shown. The parsed number is dropped here and made again on resolution.
                    return ParseSeed(v) ? std::string() : "must be a whole number from 0 to 18446744073709551615, not " + v;
                },
                "", "seed"));
    options.rngOption = run.add_option("--rng", options.rng,
                                       "Uniform generator (default: mt19937_64 with --replicates, else ran2)")
                            ->type_name("ran2|mt19937_64")
                            ->check(CLI::IsMember({"ran2", "mt19937_64"}).description(""));
    options.jobsOption =
        run.add_option("--jobs", options.jobs, "Ensemble: worker threads, 1 to 4096 (default: the cores this process may use)")
            ->type_name("N")
            ->check(WholeNumber(1, 4096));
    options.reportsOption = run.add_option("--reports", options.reports, "Text reports of an ensemble; none needs --sqlite or --csv (default: text)")
                                ->type_name("text|none")
                                ->check(CLI::IsMember({"text", "none"}).description(""));
    options.shardOption =
        run.add_option("--shard", options.shardText,
                       "Ensemble: only the units whose index is K modulo N (one task of a job array)")
            ->type_name("K/N")
            ->check(CLI::Validator(
                [](std::string& v) {
                    return ParseShard(v) ? std::string()
                                         : "must be K/N with whole numbers 0 <= K < N, as in 3/8, not " + v;
                },
                "", "shard").description(""));
    options.mpiOption = run.add_flag("--mpi", options.mpi,
                                     "Ensemble: share the units out over the processes of an MPI run (mpirun, srun "
                                     "--mpi=pmix); --jobs then counts threads per process (default 1)");
    options.resumeOption =
        run.add_flag("--resume", options.resume,
                     "Ensemble: finish the interrupted or failed run in the output directory (the same command "
                     "line, inputs and program version): only the units it did not write are simulated, and its "
                     "database, CSV files and reports end as one run would have written them");
}

// Call once after parsing and before the settings are used. On a refusal the fields may be only
// partly resolved.
std::string ResolveEnsembleOptions(EnsembleOptions& options)
{
    const bool replicates = options.Given(options.replicatesOption);
    if (!options.Active()) {
        for (const CLI::Option* o : {options.seedOption, options.rngOption, options.reportsOption, options.resumeOption}) {
            if (options.Given(o)) {
                return "quarn run: " + o->get_name() +
                       " applies to an ensemble: give --replicates or --jobs as well";
            }
        }
        return "";
    }
    // Dereferencing without a test relies on the option's validator having accepted the same text.
    if (options.Given(options.seedOption)) options.seed = *ParseSeed(options.seedText);
    // The default has to be settled before the ran2 test below: --jobs 4 --seed 7 resolves to ran2
    // and is then refused, while --replicates 10 resolves to mt19937_64 and passes.
    if (options.rng.empty()) options.rng = replicates ? "mt19937_64" : "ran2";
    if (options.rng == "ran2" && (replicates || options.Given(options.seedOption))) {
        return std::string("quarn run: ") + (replicates ? "--replicates" : "--seed") +
               " needs --rng mt19937_64: ran2 repeats itself after 714025 draws (fewer than a 1 ha plot "
               "draws in 40 years) and restarts every record from the same fixed seed, so its replicates "
               "would all be one trajectory and no seed could change it";
    }
    if (options.Sharded()) std::tie(options.shardIndex, options.shardCount) = *ParseShard(options.shardText);
    // Zero stands for "not given", as the option itself accepts only 1 to 4096. Under MPI the
    // default is one thread, because each process resolves its own count and processes sharing a
    // machine would otherwise each claim its cores.
    if (options.jobs == 0) options.jobs = options.mpi ? 1 : AvailableCores();
    return "";
}

std::string UnitCountRefusal(size_t records, int replicates)
{
    // The replicates option is bounded alone, but its product with the records is not: 3 records
    // of 50000000 replicates make 150000000 units. Both factors are widened first so that the
    // multiplication is not done in int. A total equal to the limit is accepted.
    const unsigned long long units = static_cast<unsigned long long>(records) * static_cast<unsigned long long>(replicates);
    if (units <= static_cast<unsigned long long>(kMaxEnsembleUnits)) return "";
    return "quarn run: " + std::to_string(records) + " records of " + std::to_string(replicates) +
           " replicates make " + std::to_string(units) + " units, more than the " + std::to_string(kMaxEnsembleUnits) +
           " an ensemble runs: give fewer replicates, or run the records as several ensembles with their own --seed";
}
