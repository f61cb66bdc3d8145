#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type


DOCUMENTATION = r'''
---
module: config
short_description: Configure a Zorv VoIP gateway from a configuration script or named settings
version_added: 1.0.0
description:
  - Reads the gateway's configuration, changes it to a configuration script (I(src)) or to
    named settings (I(settings)), and saves and verifies it through zorv-cli, the same way
    the zorv-config window saves.
  - Nothing is sent when the gateway already has that configuration (the task reports no
    change), in check mode (the task reports whether it would change), or when the new
    configuration fails the save checks.
  - The diff is zorv-cli's own, from the gateway's configuration script to the new one; a
    secret that changes shows as C(<secret, changed>), one that stays as C(<secret>).
  - The gateway applies a saved configuration when it restarts. With I(restart=true) the
    task restarts it, waits until it answers again, reads it back and checks its status;
    when any of that fails, zorv-cli restores the configuration from before the change
    and the task fails with C(rolled_back=true). The rollback runs in zorv-cli on the host
    that runs the task, not in the gateway.
  - A gateway that holds a change it was not verified on (it stopped answering after the
    save, or the rollback failed) fails its task with C(changed=true), never as
    unreachable, and zorv-cli's journal keeps the change for C(zorv-cli recover). A save
    the gateway refused fails with C(changed=false).
options:
  src:
    description:
      - A configuration script file, in the gateway's own syntax, as C(zorv-cli get) writes
        it. Its settings are laid over what the gateway has (C(zorv-cli apply --merge)),
        so only what the file names changes; a file of the two lines C(gateway) and
        C(h323-id office-gw) changes the H323 ID and nothing else. With I(replace=true)
        the file replaces the whole configuration instead, as a backup restores it. A
        password given as C(<secret>), as printed scripts show them, keeps the gateway's own.
      - Lines zorv-cli cannot place fail the task and nothing is sent.
      - The file is read on the host that runs the task; a relative path is taken from the
        folder where ansible-playbook was started, so prefer
        C({{ playbook_dir }}/...).
      - Exactly one of I(src) and I(settings) is required.
    type: path
  settings:
    description:
      - Named settings to change, as C(zorv-cli set) takes them, for example C(sip.server1),
        C(wan.type), C(phone.0/0), C(service.telnet) or C(upgrade.auto).
      - C(true) and C(false) (YAML reads C(on) and C(off) as these) are sent as C(on) and
        C(off); a null value sends an empty value. Quote a number with a leading zero,
        such as C("031"), which YAML would read as octal.
      - The option is C(no_log) as a whole; the task's results and its invocation show the
        names and every value but those of names ending in C(password), which stay masked,
        also when the task fails before zorv-cli runs. Every setting reaches zorv-cli on its
        standard input, never on a command line that other users of the host could read. A password given as C(<secret>), as the facts
        show it, is a mask; the gateway keeps its own, and the diff shows its line
        unchanged; with none to keep, the task fails and nothing is sent.
      - Settings are taken in their order; one that the configuration does not carry as
        the settings before it stand (a SIP user while the protocol is H323) fails the
        task, so name the setting it depends on first.
      - Exactly one of I(src) and I(settings) is required.
      - The settings, the values they take and what they are, as C(zorv-cli --help) lists
        them.
      - "C(wan.type) - pppoe|dhcp|static. How the WAN side gets its address: pppoe (a PPPoE login),
        dhcp (from a DHCP server) or static (a fixed IP address)."
      - "C(wan.ip) - IPv4 address or empty. The fixed IP address (static): four numbers 0-255, e.g.
        192.168.10.20."
      - "C(wan.netmask) - IPv4 address or empty. The netmask of the fixed address (static): e.g.
        255.255.255.0."
      - "C(wan.router) - IPv4 address or empty. The default router (static): an IPv4 address, or
        empty for none."
      - "C(wan.dns) - IPv4 address or empty. The name server (static): an IPv4 address, or empty
        for none."
      - "C(wan.cable_modem) - on|off. QoS: voice goes out first on the WAN. on or off."
      - "C(pppoe.id) - text. The PPPoE login ID (pppoe): one word without blanks; required."
      - "C(pppoe.password) - text (secret). The PPPoE password (pppoe): one word without blanks;
        required; kept secret."
      - "C(pppoe.dns) - IPv4 address or empty. The name server with PPPoE: an IPv4 address, or
        empty for none."
      - "C(pc.mode) - dhcp|pppoe|ip. How the local PC is attached: dhcp (the gateway gives it an
        address), pppoe (the PC dials PPPoE; only with wan.type pppoe) or ip (a fixed address; only
        with wan.type static)."
      - "C(voip.protocol) - h323|sip|mgcp. The VoIP protocol: h323 (with a gatekeeper), sip or
        mgcp."
      - "C(h323.id) - text. The H323 ID given to the gatekeeper (h323): one word without blanks;
        empty sends none."
      - "C(h323.password) - text (secret). The gatekeeper password (h323): one word without blanks;
        empty sends none; kept secret."
      - "C(h323.gatekeeper1) - IPv4 address or empty. The primary gatekeeper (h323): an IPv4
        address (UDP port 1719), or empty."
      - "C(h323.gatekeeper2) - IPv4 address or empty. The secondary gatekeeper (h323): an IPv4
        address (UDP port 1719), or empty."
      - "C(voip.area_number) - text. The area number (h323): digits put before a number dialled
        without one (starting 2-9), e.g. 031; empty adds none."
      - "C(sip.username) - text. The SIP user name (sip): one word without blanks; required."
      - "C(sip.password) - text (secret). The SIP password (sip): one word without blanks; empty
        sends none; kept secret."
      - "C(sip.server1) - IPv4 address or empty. The primary SIP server (sip): an IPv4 address;
        required."
      - "C(sip.server2) - IPv4 address or empty. The secondary SIP server (sip): an IPv4 address,
        or empty."
      - "C(mgcp.agent1) - IPv4 address or empty. The primary call agent (mgcp): an IPv4 address
        (UDP port 2427); required."
      - "C(mgcp.agent2) - IPv4 address or empty. The secondary call agent (mgcp): an IPv4 address
        (UDP port 2427), or empty."
      - "C(service.ftp) - on|off. The gateway's FTP service: on or off."
      - "C(service.ftp.port) - port 1-65535 or empty. The FTP service's port: 1-65535; empty sends
        no port line."
      - "C(service.http) - on|off. The gateway's HTTP (web setup) service: on or off."
      - "C(service.http.port) - port 1-65535 or empty. The HTTP service's port: 1-65535; empty
        sends no port line."
      - "C(service.telnet) - on|off. The gateway's Telnet service: on or off."
      - "C(service.telnet.port) - port 1-65535 or empty. The Telnet service's port: 1-65535; empty
        sends no port line."
      - "C(service.tftp) - on|off. The gateway's TFTP service: on or off."
      - "C(service.tftp.port) - port 1-65535 or empty. The TFTP service's port: 1-65535; empty
        sends no port line."
      - "C(service.h323) - on|off. The H323 service: always on, kept fixed by the gateway (not in
        the script)."
      - "C(service.h323.port) - port 1-65535 or empty. The H323 service's port: kept fixed by the
        gateway (not in the script)."
      - "C(service.sip) - on|off. The SIP service: always on, kept fixed by the gateway (not in the
        script)."
      - "C(service.sip.port) - port 1-65535 or empty. The SIP service's port: kept fixed by the
        gateway (not in the script)."
      - "C(service.snmp) - on|off. The gateway's SNMP service: on or off."
      - "C(service.snmp.port) - port 1-65535 or empty. The SNMP service's port: 1-65535; empty
        sends no port line."
      - "C(service.zorv) - on|off. The gateway's Zorv setup service (the way this utility reaches
        it): on or off."
      - "C(service.zorv.port) - port 1-65535 or empty. The Zorv setup service's port: 1-65535;
        empty sends no port line."
      - "C(upgrade.auto) - on|off. Upgrade the VANT software from the server automatically: on or
        off."
      - "C(upgrade.url) - text. The upgrade server's URL, e.g. http://upgrade.example.net/; http://
        alone sends none."
      - "C(upgrade.id) - text. The login ID at the upgrade server (optional): one word without
        blanks; required with a password."
      - "C(upgrade.password) - text (secret). The password at the upgrade server (optional): one
        word without blanks; kept secret."
      - "C(upgrade.reboot) - on|off. Restart the gateway once an upgrade has loaded: on or off."
      - "C(phone.<port>) - phone number of a voice port, e.g. phone.0/0. The phone number of a
        voice port (named as the gateway names it, e.g. phone.0/0): digits without blanks; empty
        leaves the port without one."
    type: dict
  replace:
    description:
      - With I(src), replace the gateway's whole configuration with the file's; what the
        file does not say is reset. Use it to restore a backup exactly.
    type: bool
    default: false
  backup:
    description:
      - Before saving a change, write the gateway's configuration script to a file in
        I(backup_dir), with mode 0600; it holds the secrets, so it restores them too.
      - Nothing is written when nothing changes.
      - Without it zorv-cli still keeps a backup of every change in its own folder (see
        I(backup_dir)), which its journal names, so that C(zorv-cli recover) can roll back
        a change that a killed run left unfinished.
    type: bool
    default: false
  backup_dir:
    description:
      - The folder for backups; created (mode 0700) when missing.
      - When not given, C(~/.local/state/zorv-cli/backups) (C($XDG_STATE_HOME/zorv-cli/backups)
        when that variable is set) on the host that runs the task, zorv-cli's own default.
    type: path
  restart:
    description:
      - After saving a change, restart the gateway so that it takes effect, wait until it
        answers a login and a read again, compare it with what was sent and check its
        status against I(healthy); roll back to the configuration from before the change
        when any step fails.
      - Without it the change is saved and the result says C(restart_needed=true).
      - Nothing is restarted when nothing changes, nor in check mode.
    type: bool
    default: false
  confirm_timeout:
    description:
      - With I(restart=true), how many seconds the gateway has to come back after its
        restart before the change is rolled back.
    type: int
    default: 120
  healthy:
    description:
      - With I(restart=true), regular expressions that the gateway's status (WAN and
        gatekeeper status) must all match after the restart, for example C(Link.*up).
    type: list
    elements: str
  fallback:
    description:
      - With I(restart=true), another way to the gateway, such as C(serial:/dev/ttyUSB0),
        tried for the rollback when I(target) does not answer (a change that cut the
        network path).
    type: str
extends_documentation_fragment:
  - zorv.gateway.connection
  - ansible.builtin.action_common_attributes
  - ansible.builtin.action_common_attributes.actiongroups
attributes:
  check_mode:
    support: full
    details: Runs zorv-cli with C(--dry-run); the gateway is read, nothing is sent.
  diff_mode:
    support: full
  platform:
    platforms: posix
  action_group:
    support: full
    membership:
      - zorv.gateway.gateway
seealso:
  - module: zorv.gateway.facts
author:
  - zorv-config developers
'''

EXAMPLES = r'''
# Gateways are reached from the control host: give them connection: local, and keep
# the gateway address in an inventory variable (here zorv_target).

- name: Point the SIP gateways at the new server
  zorv.gateway.config:
    target: "{{ zorv_target }}"
    password: "{{ zorv_password }}"
    settings:
      sip.server1: 10.20.0.5
      sip.server2: 10.20.0.6
    backup: true
    backup_dir: "{{ playbook_dir }}/backups/{{ inventory_hostname }}"

- name: Change the H323 ID only (src merges)
  zorv.gateway.config:
    target: tcp:192.168.10.20
    password: "{{ vault_gateway_password }}"
    src: "{{ playbook_dir }}/configs/h323-id.cfg"   # the lines: gateway, h323-id office-gw

- name: Restore a gateway's whole configuration from its backup (replace)
  zorv.gateway.config:
    target: tcp:192.168.10.20
    login: admin
    password: "{{ vault_gateway_password }}"
    src: "{{ playbook_dir }}/backups/{{ inventory_hostname }}.cfg"
    replace: true

- name: Change the SIP server, restart, and roll back unless the link comes up
  zorv.gateway.config:
    target: "{{ zorv_target }}"
    password: "{{ zorv_password }}"
    settings:
      sip.server1: 10.20.0.5
    restart: true
    confirm_timeout: 90
    healthy:
      - "WAN[^L]*Link +: up"
    fallback: serial:/dev/ttyUSB0

- name: Turn telnet off and FTP on, over a serial line
  zorv.gateway.config:
    target: serial:/dev/ttyUSB0
    password: "{{ vault_gateway_password }}"
    timeout: 30
    settings:
      service.telnet: off
      service.ftp: on

- name: Share the credentials between the collection's modules
  module_defaults:
    group/zorv.gateway.gateway:
      login: admin
      password: "{{ vault_gateway_password }}"
  block:
    - name: Change the area number
      zorv.gateway.config:
        target: "{{ zorv_target }}"
        settings:
          voip.area_number: "031"
'''

RETURN = r'''
target:
  description: The gateway the task talked to.
  returned: always
  type: str
  sample: tcp:192.168.10.20:514
settings:
  description: The settings given, as they were sent; the values of names ending in C(password) as C(<secret>).
  returned: when I(settings) is given
  type: dict
  sample: {"sip.server1": "10.20.0.5", "sip.password": "<secret>"}
unified_diff:
  description: The change as a unified diff of the configuration scripts, secrets masked; empty when nothing differs.
  returned: success
  type: str
  sample: "@@ -60,3 +60,3 @@\n sip-ua\n- sip-server 10.20.0.4\n+ sip-server 10.20.0.5\n"
backup_file:
  description: The backup written before the change (mode 0600, secrets included).
  returned: when I(backup=true) and a change was about to be saved (also when the save then failed)
  type: str
  sample: /srv/backups/gw1/tcp_192.168.10.20_514-20260101T120000000Z.cfg
seconds:
  description: How long zorv-cli took.
  returned: when zorv-cli reported it
  type: float
  sample: 3.42
restart_needed:
  description: Whether the gateway may hold a saved change that no restart has confirmed yet, which takes effect when it next restarts.
  returned: when zorv-cli reported it
  type: bool
saved:
  description: Whether the gateway took the change (true), refused it with its failure tag or never got it (false), or cannot be said (null, the link lost after the whole script went out and the gateway not read back).
  returned: when zorv-cli reported it
  type: bool
journal:
  description: The record zorv-cli keeps of a change it could not finish (an unreachable gateway, a failed rollback); C(zorv-cli recover) finishes or rolls it back, and zorv-cli changes that gateway no further until then.
  returned: when zorv-cli reported it
  type: str
restarted:
  description: Whether the gateway was restarted.
  returned: when zorv-cli reported it
  type: bool
healthy:
  description: Whether the gateway came back after the restart with every I(healthy) pattern matched; null without I(restart).
  returned: when zorv-cli reported it
  type: bool
changed_settings:
  description: The names of the settings that change (no values).
  returned: when zorv-cli reported it
  type: list
  elements: str
  sample: [sip.server1]
rolled_back:
  description: Whether the change was undone and the gateway verified on its earlier configuration.
  returned: when zorv-cli reported it
  type: bool
rollback_reason:
  description: Why the change was rolled back (or the rollback tried).
  returned: when a rollback was started
  type: str
rc:
  description: zorv-cli's exit code (5 login or model refused, 6 connection failed or timed out, 3 verification failed or the gateway refused the save, 7 rolled back, 8 rollback failed or the gateway unreachable after the save, 1 other errors).
  returned: failed
  type: int
  sample: 5
stderr:
  description: What zorv-cli printed on its standard error.
  returned: failed
  type: str
'''

import os
import pwd
import re

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.text.converters import to_text
from ansible_collections.zorv.gateway.plugins.module_utils.cli import (
    TARGET_PATTERN, check_target, connection_spec, fail, run)

# What zorv-cli reports about a change, passed on as it is.
REPORTED = ('restart_needed', 'restarted', 'healthy', 'changed_settings', 'rolled_back',
            'rollback_reason', 'saved', 'journal')
# zorv-cli's exit codes of a failure after which the gateway may hold the change, when its
# report does not say.
CHANGED_ON_FAILURE = (3, 8)
ROLLED_BACK = 7


def default_backup_dir():
    """zorv-cli's own default folder for backups."""
    state = os.environ.get('XDG_STATE_HOME') or ''
    if not state.startswith('/'):
        home = os.environ.get('HOME') or pwd.getpwuid(os.getuid()).pw_dir
        state = os.path.join(home, '.local', 'state')
    return os.path.join(state, 'zorv-cli', 'backups')


def restart_options(module):
    params = module.params
    if not params['restart']:
        if params['healthy'] or params['fallback']:
            module.fail_json(msg='healthy and fallback belong to restart: true')
        return []
    if params['confirm_timeout'] < 1:
        module.fail_json(msg='confirm_timeout is a number of seconds, at least 1')
    options = ['--restart', '--confirm', str(params['confirm_timeout'])]
    for pattern in params['healthy'] or []:
        options += ['--healthy', pattern]
    if params['fallback']:
        if not TARGET_PATTERN.match(params['fallback']):
            module.fail_json(msg='fallback must be tcp:HOST[:PORT] or serial:DEVICE, not %r'
                             % params['fallback'])
        options += ['--fallback', params['fallback']]
    return options


def holds_change(rc, report):
    """Whether the gateway may hold the change after a failed task: it took the save, or
    nobody can say, and it was not rolled back."""
    if rc == ROLLED_BACK or report.get('rolled_back'):
        return False
    if 'saved' in report:
        # null: the link was lost after the whole script went out.
        return report['saved'] is not False
    return rc in CHANGED_ON_FAILURE or bool(report.get('restarted'))


def fail_change(module, rc, report, stderr):
    """Fails the task; changed says whether the gateway may have ended up different. Such a
    gateway is never reported unreachable: it holds a change."""
    report = report or {}
    extra = dict((key, report[key]) for key in REPORTED if key in report)
    extra['changed'] = holds_change(rc, report)
    fail(module, rc, report, stderr, reachable=extra['changed'], **extra)

# A name with '=' or a blank in it would make zorv-cli split NAME=VALUE elsewhere.
NAME_PATTERN = re.compile(r'^[A-Za-z0-9][A-Za-z0-9_./]*$')
SECRET_MASK = '<secret>'


def is_secret(name):
    return to_text(name).endswith('password')


def setting_text(value):
    if isinstance(value, bool):
        return 'on' if value else 'off'
    if value is None:
        return ''
    return to_text(value)


def show_setting_values(module):
    """settings is no_log, so that no value of it shows until the module has looked at it,
    however early the task fails; the values of settings that are no secret are shown again,
    unless a secret or the login password has the same text."""
    settings = module.params['settings'] or {}
    secrets = set([to_text(module.params['password'] or '')])
    secrets.update(setting_text(value) for name, value in settings.items() if is_secret(name))
    for name, value in settings.items():
        text = setting_text(value)
        if not is_secret(name) and text not in secrets:
            module.no_log_values.discard(text)


def setting_echo(settings):
    """The settings as the results show them: the names, and the values but the secrets'."""
    return dict((name, SECRET_MASK if is_secret(name) and setting_text(value)
                 else setting_text(value)) for name, value in settings.items())


def setting_lines(module):
    """The settings as NAME=VALUE lines for zorv-cli's standard input: a value on a command
    line could be read by every local user."""
    lines = []
    for name, value in module.params['settings'].items():
        if not NAME_PATTERN.match(name):
            module.fail_json(msg='%r is not a setting name' % name)
        text = setting_text(value)
        if '\n' in text or '\r' in text:
            module.fail_json(msg='the value of %s is one line' % name)
        lines.append('%s=%s' % (name, text))
    if not lines:
        module.fail_json(msg='settings names nothing to change')
    return '\n'.join(lines)


def argument_spec():
    arguments = connection_spec()
    arguments.update(
        src=dict(type='path'),
        settings=dict(type='dict', no_log=True),
        replace=dict(type='bool', default=False),
        backup=dict(type='bool', default=False),
        backup_dir=dict(type='path'),
        restart=dict(type='bool', default=False),
        confirm_timeout=dict(type='int', default=120),
        healthy=dict(type='list', elements='str'),
        fallback=dict(type='str'),
    )
    return arguments


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(),
        mutually_exclusive=[('src', 'settings')],
        required_one_of=[('src', 'settings')],
        supports_check_mode=True,
    )
    show_setting_values(module)
    check_target(module)
    params = module.params

    data = None
    if params['src'] is not None:
        if not os.path.isfile(params['src']):
            module.fail_json(msg='src %s is not a file' % params['src'])
        command, arguments = 'apply', [params['src']]
        source = [] if params['replace'] else ['--merge']
    else:
        if params['replace']:
            module.fail_json(msg='replace belongs to src: settings always change only what they name')
        command, arguments, data = 'set', [], setting_lines(module)
        source = ['--settings-file', '-']

    options = source + restart_options(module)
    if module.check_mode:
        options = source + ['--dry-run']
    elif params['backup']:
        backup_dir = params['backup_dir'] or default_backup_dir()
        # Several hosts' tasks may make the same folder at once.
        os.makedirs(backup_dir, 0o700, exist_ok=True)
        options += ['--backup-dir', backup_dir]

    rc, report, stderr = run(module, command, options, arguments, data)
    # A dry run ends with 2 when it found changes; that is its answer, not a failure.
    accepted = (0, 2) if module.check_mode else (0,)
    if rc not in accepted or report is None or report.get('ok') is False:
        fail_change(module, rc, report, stderr)

    result = dict(
        changed=bool(report.get('changed', rc == 2)),
        target=params['target'],
        unified_diff=report.get('diff') or '',
    )
    for key in REPORTED:
        if key in report:
            result[key] = report[key]
    if report.get('backup'):
        result['backup_file'] = report['backup']
    if report.get('seconds') is not None:
        result['seconds'] = report['seconds']
    if params['settings'] is not None:
        result['settings'] = setting_echo(params['settings'])
    # zorv-cli's own diff: masked, two scripts cannot show that a secret changed; it marks
    # the line of a secret that does.
    if module._diff:
        result['diff'] = dict(prepared=result['unified_diff'])
    module.exit_json(**result)


if __name__ == '__main__':
    main()
