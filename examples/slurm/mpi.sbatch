#!/bin/bash
# A QUARN ensemble as one MPI job: rank 0 hands the units to the ranks as they become free and
# writes every output into $OUT; each rank computes with one thread (--jobs counts threads per
# rank). Debian's OpenMPI starts under Slurm with srun --mpi=pmix.
#SBATCH --job-name=quarn-mpi
#SBATCH --ntasks=8
#SBATCH --cpus-per-task=1
#SBATCH --time=04:00:00
#SBATCH --output=quarn-mpi.log
set -euo pipefail

QUARN=${QUARN:-quarn}
RUNFILE=${RUNFILE:?set RUNFILE to the run file (on a file system every node sees)}
OUT=${OUT:-mpi-run}
REPLICATES=${REPLICATES:-10}
SEED=${SEED:-1}

srun --mpi=pmix "$QUARN" run "$RUNFILE" --replicates "$REPLICATES" --seed "$SEED" --mpi --reports none -q \
    -o "$OUT" --sqlite "$OUT/results.sqlite"
