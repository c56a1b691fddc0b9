#!/usr/bin/env python3
"""Writes a SYNTHETIC monthly weather series for 1950-2020 at the examples' climate station.

No observed series is bundled: this one is built from the station's normals (the climate group
of ../southern_quebec.run, Montreal 1981-2010) plus an anomaly pattern written down here, so that
it can be regenerated and changed. It is not a record of the weather of any year.

  temperature_c    = TempMean[m] + 0.02 (year - 1985)              warming of 0.2 C per decade
                     + 0.5 sin(2 pi (year - 1950) / 11)             a slow 11-year swing
                     + TempSD[m] z                                  year-to-year noise
  precipitation_cm = RainMean[m] (1 + 0.15 sin(2 pi (year - 1950) / 7))   a 7-year wet-dry swing
                     + RainSD[m] z', and 0 if that falls below 0
  summer 1988 (June, July, August): the precipitation halved, a made-up drought.

z and z' are standard normal deviates from Python's random.Random(1950), drawn in the order
year, month, temperature then precipitation. Temperatures are rounded to 0.1 C, precipitation
to 0.01 cm.

Usage: make_synthetic_series.py [OUT.csv]   (default: synthetic_1950_2020.csv beside this script)
"""
import math
import os
import random
import sys

TEMP_MEAN = [-9.7, -7.7, -2.0, 6.4, 13.4, 18.6, 21.2, 20.1, 15.5, 8.5, 2.1, -5.4]
TEMP_SD = [3.1, 2.8, 2.3, 1.5, 1.5, 1.1, 0.9, 1.0, 1.1, 1.2, 1.5, 2.6]
RAIN_MEAN = [7.72, 6.27, 6.91, 8.22, 8.12, 8.70, 8.93, 9.41, 8.31, 9.13, 9.64, 8.68]
RAIN_SD = [3.09, 2.51, 2.76, 3.29, 3.25, 3.48, 3.57, 3.76, 3.32, 3.65, 3.86, 3.47]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "synthetic_1950_2020.csv")
    rng = random.Random(1950)
    with open(out, "w", newline="\n") as f:
        f.write("year,month,temperature_c,precipitation_cm\n")
        for year in range(1950, 2021):
            swing = 0.5 * math.sin(2 * math.pi * (year - 1950) / 11)
            wet = 1 + 0.15 * math.sin(2 * math.pi * (year - 1950) / 7)
            for m in range(12):
                t = TEMP_MEAN[m] + 0.02 * (year - 1985) + swing + TEMP_SD[m] * rng.gauss(0, 1)
                p = max(0.0, RAIN_MEAN[m] * wet + RAIN_SD[m] * rng.gauss(0, 1))
                if year == 1988 and m in (5, 6, 7):
                    p *= 0.5
                f.write(f"{year},{m + 1},{t:.1f},{p:.2f}\n")
    print(out)


if __name__ == "__main__":
    main()
