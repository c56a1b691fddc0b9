"""quarn.Plot: a record stepped from Python equals the command line's run of it, and what the
code between years does (remove, plant, save and restore) behaves as the library says."""
import os
import signal
import sqlite3
import threading

import pandas as pd
import pytest

import quarn
from conftest import EXAMPLE_RUN, TEST_DATA


def test_year_by_year_equals_the_command_lines_run(example_db):
    plot = quarn.Plot(EXAMPLE_RUN, 2)
    assert (plot.plot_name, plot.years, plot.year) == ("NorthernHardwood", 150, 0)
    for _ in range(150):
        assert plot.step() == 1
    assert plot.step() == 0 and plot.done
    trees = plot.trees()
    with sqlite3.connect(example_db) as con:
        cli = pd.read_sql_query(
            "SELECT tree_id, dbh_cm, height_m, crown_base_m, crown_width_m, leaf_area_m2, x_m, y_m FROM tree"
            " WHERE record = 2 AND year = 150 ORDER BY tree_id", con)
        stand = con.execute("SELECT SUM(basal_area_m2_per_ha) FROM stand WHERE record = 2 AND year = 150").fetchone()[0]
    mine = trees.sort_values("tree_id").reset_index(drop=True)[list(cli.columns)]
    pd.testing.assert_frame_equal(mine, cli, check_dtype=False, check_exact=True)
    assert plot.stand()["basal_area_m2_per_ha"] == pytest.approx(stand, rel=1e-9)


def test_one_call_equals_many_and_restore_equals_the_run_that_never_stopped():
    whole = quarn.Plot(EXAMPLE_RUN, 2)
    assert whole.step(150) == 150
    halves = quarn.Plot(EXAMPLE_RUN, 2)
    halves.step(70)
    saved = halves.save()
    halves.step(80)
    again = quarn.Plot.restore(saved, EXAMPLE_RUN)
    assert again.year == 70
    again.step(1000)  # stops at the record's end
    for other in (halves, again):
        pd.testing.assert_frame_equal(other.trees(), whole.trees(), check_exact=True)
        assert other.weather() == whole.weather()
        pd.testing.assert_frame_equal(other.facts()["events"], whole.facts()["events"], check_exact=True)
    with pytest.raises(quarn.Error, match="another run file"):
        quarn.Plot.restore(saved, open(os.path.join(TEST_DATA, "small_plot.run")).read())


def test_the_years_events_are_the_trees_that_left_and_joined_the_stand():
    plot = quarn.Plot(EXAMPLE_RUN, 2)
    assert plot.facts()["events"].empty  # no year simulated yet
    seen_deaths = seen_new = 0
    for _ in range(30):
        before = plot.trees().set_index("tree_id")
        plot.step()
        after = plot.trees().set_index("tree_id")
        events = plot.facts()["events"]
        died = events[events["what"].isin(["stress", "chance"])]
        new = events[events["what"] == "established"]
        assert set(died["tree_id"]) == set(before.index) - set(after.index)
        assert set(new["tree_id"]) == set(after.index) - set(before.index)
        # A tree dies with the diameter it had at the end of the year before.
        assert list(died["dbh_cm"]) == list(before.loc[died["tree_id"], "dbh_cm"])
        assert list(new["dbh_cm"]) == list(after.loc[new["tree_id"], "dbh_cm"])
        seen_deaths += len(died)
        seen_new += len(new)
    assert seen_deaths > 0 and seen_new > 0


def test_remove_and_plant_between_years():
    plot = quarn.Plot(EXAMPLE_RUN, 2)
    plot.step(10)
    before = plot.trees()
    largest = before.nlargest(3, "dbh_cm")["tree_id"].tolist()
    with pytest.raises(quarn.Error, match="no tree 999999"):
        plot.remove(largest + [999999])
    assert len(plot.trees()) == len(before)  # all or none
    plot.remove(largest)
    after = plot.trees()
    assert len(after) == len(before) - 3 and not set(largest) & set(after["tree_id"])
    new_id = plot.plant("ERS", 5.0, 6.0, 2.5)
    row = plot.trees().set_index("tree_id").loc[new_id]
    assert (row["code"], row["x_m"], row["y_m"], row["dbh_cm"]) == ("ERS", 5.0, 6.0, 2.5)
    for bad, message in [(("XYZ", 1, 1, 1), "has no line"), (("ERS", -1, 1, 1), "off the plot"),
                         (("ERS", 1, 1, 0), "above 0")]:
        with pytest.raises(quarn.Error, match=message):
            plot.plant(*bad)
    plot.step()
    assert plot.year == 11 and new_id in set(plot.trees()["tree_id"])


def test_a_bad_run_file_raises_with_its_name_and_line(tmp_path):
    lines = open(os.path.join(TEST_DATA, "small_plot.run")).read().split("\n")
    lines[2] = "303 45.2 -71.9 high"
    bad = tmp_path / "bad.run"
    bad.write_text("\n".join(lines))
    with pytest.raises(quarn.Error, match=r"bad\.run, line 3: .*high"):
        quarn.Plot(bad)
    with pytest.raises(quarn.Error, match="cannot read the run file"):
        quarn.Plot(tmp_path / "missing.run")
    with pytest.raises(quarn.Error, match="record 9 does not exist"):
        quarn.Plot(EXAMPLE_RUN, 9)


def test_ctrl_c_stops_between_two_years():
    # A dense stand whose 50 years take several seconds: one SIGINT early on ends step().
    plot = quarn.Plot(os.path.join(TEST_DATA, "dense_regeneration.run"))
    sender = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    sender.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            plot.step(plot.years)
    finally:
        sender.join()
    assert plot.year < plot.years
    stopped = plot.year
    assert plot.step(1) == 1 and plot.year == stopped + 1  # it goes on from where it stopped


def test_threads_sharing_a_plot_take_turns():
    alone = quarn.Plot(EXAMPLE_RUN, 2)
    alone.step(150)
    shared = quarn.Plot(EXAMPLE_RUN, 2)
    seen = []

    def watch():
        while not shared.done:
            seen.append(len(shared.trees()))

    watcher = threading.Thread(target=watch)
    watcher.start()
    while shared.step():
        pass
    watcher.join()
    assert seen
    pd.testing.assert_frame_equal(shared.trees(), alone.trees(), check_exact=True)
