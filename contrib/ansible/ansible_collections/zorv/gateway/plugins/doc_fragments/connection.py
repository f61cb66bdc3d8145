# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    # How every module of the collection reaches a gateway through zorv-cli.
    DOCUMENTATION = r'''
options:
  target:
    description:
      - The gateway to talk to, as C(tcp:HOST[:PORT]) (port 514 unless given) or
        C(serial:DEVICE) (for example C(serial:ttyUSB0) or C(serial:/dev/ttyUSB0)).
    type: str
    required: true
  login:
    description:
      - The gateway's login ID.
    type: str
    default: admin
  password:
    description:
      - The gateway's login password.
      - It reaches zorv-cli through its environment, never on a command line, and is
        masked in every result. Keep it in Ansible Vault.
      - Like the login ID, it is one word without blanks or control characters; another
        fails the task before anything is sent.
      - Optional when the environment variable C(ZORV_PASSWORD) of the task is set, which is
        used when the option is not given. The task fails when neither gives one.
    type: str
  timeout:
    description:
      - Idle time-out in seconds; it starts again with every byte the gateway sends.
      - zorv-cli's own default (15 seconds) applies when not given.
    type: int
  deadline:
    description:
      - Time in seconds that one step with the gateway (the read, a save, a read-back, the
        status) may take however much the gateway keeps sending; a gateway that floods or
        answers ever so slowly fails the task when it is over.
      - zorv-cli's own default (300 seconds) applies when not given.
    type: int
  cli:
    description:
      - Path of the zorv-cli program.
      - Looked up on the C(PATH) of the host that runs the task when not given.
    type: path
  identity:
    description:
      - An identity file (made by C(zorv-cli keygen)) that opens the sealed passwords of a
        backup folder holding C(.zorv-recipients).
      - A C(src) with sealed passwords is refused before anything is sent unless the
        identity opens them; a sealed value is never sent as a password.
      - The environment variable C(ZORV_IDENTITY) of the task names one when not given.
      - With C(dest) in such a folder, it lets an unchanged password keep its sealed value
        on any machine (without it, only on the machine that sealed it).
    type: path
requirements:
  - zorv-cli on the host that runs the task, usually the control host
notes:
  - The module runs zorv-cli on the host that runs the task, which then talks to the
    gateway over TCP or a serial line; gateways run no Python. Give the gateways
    C(ansible_connection=local) (or C(delegate_to=localhost)).
  - Every secret setting (PPPoE, PSTN, SIP, gatekeeper and auto-upgrade passwords) is shown
    as C(<secret>) in scripts, settings and diffs.
'''
