#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for the cluster tests: `start DIR` writes a
# slurm.conf under DIR, starts munged, slurmctld and slurmd with their PIDs recorded in DIR,
# and waits until the node answers; `stop DIR` stops them by those PIDs (TERM, then KILL).
# Clients need SLURM_CONF=DIR/slurm.conf. Needs root (the daemons run as root, munged as munge).
set -euo pipefail
cmd=${1:?usage: slurm-cluster.sh start|stop DIR}
dir=${2:?usage: slurm-cluster.sh start|stop DIR}

stop_pid() {
  local f=$1 pid
  [ -f "$f" ] || return 0
  pid=$(cat "$f")
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$f"
}

case "$cmd" in
start)
  mkdir -p "$dir"/{state,spool,log,munge}
  dir=$(cd "$dir" && pwd)
  chmod 755 "$dir"  # munged runs as the munge user, which must reach its folder (mktemp -d gives 700)
  host=$(hostname -s)
  cpus=$(nproc)
  # munge: a key of its own and a socket under DIR, owned by the munge user.
  chown munge:munge "$dir/munge"
  chmod 700 "$dir/munge"
  [ -f "$dir/munge/munge.key" ] || { dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 2>/dev/null; }
  chown munge:munge "$dir/munge/munge.key"; chmod 400 "$dir/munge/munge.key"
  mkdir -p /run/munge; chown munge:munge /run/munge
  su -s /bin/sh munge -c "munged --key-file=$dir/munge/munge.key --socket=/run/munge/munge.socket.2 \
      --pid-file=$dir/munge/munged.pid --log-file=$dir/munge/munged.log --seed-file=$dir/munge/seed"
  for _ in $(seq 50); do [ -s "$dir/munge/munged.pid" ] && break; sleep 0.1; done
  cp "$dir/munge/munged.pid" "$dir/munged.pid"
  cat > "$dir/slurm.conf" <<CONF
ClusterName=quarn-test
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MailProg=/bin/true
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid.own
SlurmdPidFile=$dir/slurmd.pid.own
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SlurmctldPort=16817
SlurmdPort=16818
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=debug Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
  slurmctld -D -f "$dir/slurm.conf" > "$dir/log/slurmctld.out" 2>&1 &
  echo $! > "$dir/slurmctld.pid"
  slurmd -D -N "$host" -f "$dir/slurm.conf" > "$dir/log/slurmd.out" 2>&1 &
  echo $! > "$dir/slurmd.pid"
  export SLURM_CONF="$dir/slurm.conf"
  for _ in $(seq 300); do
    if sinfo -h -o '%T' 2>/dev/null | grep -qE '^(idle|mixed|allocated)'; then
      echo "slurm-cluster: node $host up with $cpus CPUs (SLURM_CONF=$dir/slurm.conf)"
      exit 0
    fi
    sleep 0.2
  done
  echo "slurm-cluster: the node did not come up; logs in $dir/log" >&2
  exit 1
  ;;
stop)
  dir=$(cd "$dir" && pwd)
  stop_pid "$dir/slurmd.pid"
  stop_pid "$dir/slurmctld.pid"
  stop_pid "$dir/munged.pid"
  ;;
*)
  echo "usage: slurm-cluster.sh start|stop DIR" >&2
  exit 2
  ;;
esac
