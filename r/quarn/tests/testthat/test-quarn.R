# quarn_run and quarn_plot against each other and, where the program is at hand (QUARN_BINARY),
# against the command line's database of the same run.
example_run <- system.file("extdata", "southern_quebec.run", package = "quarn")

test_that("the bundled run file is the examples' one", {
  examples <- Sys.getenv("QUARN_EXAMPLES")
  skip_if(examples == "", "QUARN_EXAMPLES names no examples directory")
  expect_identical(readBin(example_run, "raw", 1e6),
                   readBin(file.path(examples, "southern_quebec.run"), "raw", 1e6))
})

test_that("quarn_run's tables equal the command line's database", {
  binary <- Sys.getenv("QUARN_BINARY")
  skip_if(binary == "", "QUARN_BINARY names no program")
  skip_if_not_installed("RSQLite")
  cases <- list(list(args = character(), options = list()),
                list(args = c("--replicates", "2", "--jobs", "2", "--seed", "5", "--reports", "none"),
                     options = list(replicates = 2, jobs = 2, seed = 5)))
  for (case in cases) {
    out <- tempfile("cli")
    status <- system2(binary, c("run", shQuote(example_run), "-o", shQuote(out), "--sqlite",
                                shQuote(file.path(out, "cli.db")), "--quiet", case$args))
    expect_equal(status, 0)
    con <- DBI::dbConnect(RSQLite::SQLite(), file.path(out, "cli.db"))
    mine <- do.call(quarn_run, c(list(example_run), case$options))
    tables <- DBI::dbGetQuery(con, "SELECT name FROM sqlite_master WHERE type = 'table'")$name
    expect_identical(sort(names(mine)), sort(tables))
    for (name in setdiff(names(mine), "run")) {
      theirs <- DBI::dbReadTable(con, name)
      expect_identical(names(mine[[name]]), names(theirs), label = name)
      drop_id <- function(d) {
        d <- d[setdiff(names(d), "run_key")]
        if (nrow(d) > 0) d <- d[do.call(order, unname(d)), , drop = FALSE]
        rownames(d) <- NULL
        d
      }
      expect_equal(drop_id(mine[[name]]), drop_id(theirs), tolerance = 0, label = name)
    }
    DBI::dbDisconnect(con)
  }
})

test_that("150 calls of step() equal the 150 years of a run", {
  plot <- quarn_plot(example_run, 2)
  expect_equal(plot$years(), 150)
  for (i in 1:150) expect_equal(plot$step(), 1L)
  expect_equal(plot$step(), 0L)
  trees <- plot$trees()
  run <- quarn_run(example_run, tables = "tree")$tree
  last <- run[run$record == 2 & run$year == 150, ]
  last <- last[order(last$tree_id), ]
  trees <- trees[order(trees$tree_id), ]
  expect_identical(trees$tree_id, as.integer(last$tree_id))
  for (column in c("dbh_cm", "height_m", "crown_base_m", "crown_width_m", "leaf_area_m2", "x_m", "y_m")) {
    expect_identical(trees[[column]], last[[column]], label = column)
  }
})

test_that("remove, plant, save and restore between years", {
  plot <- quarn_plot(example_run, 2)
  plot$step(20)
  before <- plot$trees()
  largest <- before$tree_id[order(-before$dbh_cm)][1:2]
  expect_error(plot$remove(c(largest, 999999L)), "no tree 999999")
  expect_equal(nrow(plot$trees()), nrow(before))
  plot$remove(largest)
  expect_false(any(largest %in% plot$trees()$tree_id))
  id <- plot$plant("ERS", 3, 4, 2)
  expect_true(id %in% plot$trees()$tree_id)
  expect_error(plot$plant("ERS", -1, 4, 2), "off the plot")
  expect_error(plot$plant("XYZ", 1, 4, 2), "has no line")
  saved <- plot$save()
  plot$step(30)
  again <- quarn_restore(saved, example_run)
  expect_equal(again$year(), 20)
  again$step(30)
  expect_identical(again$trees(), plot$trees())
  expect_identical(again$facts(), plot$facts())
})

test_that("a bad run file is an error naming the file and line", {
  lines <- readLines(example_run)
  lines[3] <- "101 45.47 -73.74 high"
  bad <- tempfile(fileext = ".run")
  writeLines(lines, bad)
  expect_error(quarn_plot(bad), "line 3: .*high")
  expect_error(quarn_run(bad), paste0(basename(bad), ", line 3: .*high"))
  expect_error(quarn_run(example_run, tables = "trees"), "no table is named trees")
  expect_error(quarn_plot(example_run, 9), "record 9 does not exist")
})
