# Sourced by the ensemble and MPI benchmarks: run files of the examples' bare-ground record
# (400 m2), each record with its own name and number and $years years.
record=$(awk 'NR == 1, /-999/' "$root/examples/southern_quebec.run")
make_run() {  # first last file
  for i in $(seq "$1" "$2"); do
    printf '%s\n' "$record" | awk -v i="$i" -v y="$years" \
      'NR == 1 { $1 = "Plot" i; $2 = 1000 + i } NR == 2 { $4 = y } { print }'
  done > "$3"
  echo "END 0" >> "$3"
}
now() { date +%s.%N; }
