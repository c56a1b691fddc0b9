library(testthat)
library(quarn)

test_check("quarn")
