"""Simulated gateways for the benchmark scripts: one gateway-sim serving many ports."""
import subprocess


class Simulator:
    def __init__(self, sim_path, count, extra=()):
        self.process = subprocess.Popen(
            [str(sim_path), "--listen", "127.0.0.1:0", "--gateways", str(count), *extra],
            stdout=subprocess.PIPE)
        # "gateway-sim: listening on 127.0.0.1:PORT", a fault's name after it where there is one.
        self.ports = [int(self.process.stdout.readline().decode().rsplit(":", 1)[1].split()[0])
                      for _ in range(count)]

    def inventory(self, path):
        """An inventory of every gateway at path, the password from ZORV_PASSWORD."""
        path.write_text("defaults:\n  password_env: ZORV_PASSWORD\nhosts:\n" + "".join(
            f'  gw{i + 1}: {{ target: "tcp:127.0.0.1:{port}" }}\n'
            for i, port in enumerate(self.ports)))
        return path

    def stop(self):
        self.process.terminate()
        self.process.wait()
