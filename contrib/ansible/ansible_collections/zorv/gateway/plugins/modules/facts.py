#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type


DOCUMENTATION = r'''
---
module: facts
short_description: Read a Zorv VoIP gateway's configuration and status as facts, back it up, find its drift
version_added: 1.0.0
description:
  - Reads the whole configuration of a gateway through zorv-cli and returns its model,
    software version, configuration script and named settings as the fact C(zorv_gateway).
    Secrets show as C(<secret>).
  - With I(dest), also keeps the configuration script in a file, secrets included, so that
    it restores the gateway with M(zorv.gateway.config) (I(src)).
  - With I(intended), also compares the gateway with its intended configuration file and
    returns the verdict in C(drift), per section, with the patch from the gateway to the
    file.
options:
  gather_subset:
    description:
      - What to read. C(config) is the configuration (model, version, script, settings),
        C(status) the gateway's WAN and gatekeeper status text, C(all) both.
    type: list
    elements: str
    choices: [all, config, status]
    default: [config]
  intended:
    description:
      - A configuration script file the gateway is meant to hold (for example its backup,
        or a file kept under version control).
      - The gateway is read and compared with it; C(drift) says whether it complies, which
        sections (C(wan), C(pc), C(voip), C(voice_ports), C(services), C(auto_upgrade))
        and settings differ, and the patch from the gateway to the file (secrets masked).
      - Finding drift only reads the gateway, so it runs alike in check mode and never
        reports a change; C(drift.diff) holds the patch. Fixing drift is
        M(zorv.gateway.config) with I(src), whose check and diff modes show what it would
        send.
    type: path
  dest:
    description:
      - A file to keep the gateway's configuration script in (mode 0600; its folder is
        created with mode 0700 when missing).
      - The file is rewritten only when the configuration differs from what it holds; the
        comment lines zorv-cli puts at its top (model, version, time of reading) do not
        count. The task then reports a change.
      - In check mode the gateway is read but the file is left as it is.
      - In diff mode a change shows as zorv-cli's patch from the file to what the gateway
        holds, secrets masked.
      - When its folder holds C(.zorv-recipients), the passwords in the file are sealed to
        the recipients it names (as C(zorv-cli get) seals them), and one that did not
        change keeps its sealed value, so that the file changes only with the gateway.
    type: path
extends_documentation_fragment:
  - zorv.gateway.connection
  - ansible.builtin.action_common_attributes
  - ansible.builtin.action_common_attributes.actiongroups
  - ansible.builtin.action_common_attributes.facts
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
    details: Shows how the file I(dest) would change.
  facts:
    support: full
  platform:
    platforms: posix
  action_group:
    support: full
    membership:
      - zorv.gateway.gateway
seealso:
  - module: zorv.gateway.config
author:
  - zorv-config developers
'''

EXAMPLES = r'''
- name: Read the gateway
  zorv.gateway.facts:
    target: "{{ zorv_target }}"
    password: "{{ vault_gateway_password }}"

- name: Show its SIP servers
  ansible.builtin.debug:
    msg: "{{ zorv_gateway.settings['sip.server1'] }} {{ zorv_gateway.settings['sip.server2'] }}"

- name: Read the status text as well
  zorv.gateway.facts:
    target: "{{ zorv_target }}"
    password: "{{ vault_gateway_password }}"
    gather_subset: [config, status]

- name: Compare with the intended configuration
  zorv.gateway.facts:
    target: "{{ zorv_target }}"
    password: "{{ vault_gateway_password }}"
    intended: "{{ playbook_dir }}/intended/{{ inventory_hostname }}.cfg"
  register: zorv_read

- name: Name what drifted
  ansible.builtin.debug:
    msg: "{{ zorv_read.drift.sections | dict2items | rejectattr('value.compliant') | map(attribute='key') }}"
  when: not zorv_read.drift.compliant

- name: Back up every gateway, one file each
  zorv.gateway.facts:
    target: "{{ zorv_target }}"
    password: "{{ vault_gateway_password }}"
    dest: "{{ playbook_dir }}/backups/{{ inventory_hostname }}.cfg"
'''

RETURN = r'''
ansible_facts:
  description: What the gateway holds.
  returned: success
  type: complex
  contains:
    zorv_gateway:
      description: The gateway's configuration.
      returned: success
      type: complex
      contains:
        target:
          description: The gateway read.
          type: str
          sample: tcp:192.168.10.20:514
        model:
          description: The gateway's model name.
          type: str
        version:
          description: The gateway's software version.
          type: str
        script:
          description: The configuration script the gateway holds, LF line ends, secrets as C(<secret>).
          type: str
        settings:
          description: Every name C(zorv-cli set) takes, with its current value; secrets as C(<secret>).
          type: dict
          sample: {"wan.type": "static", "sip.server1": "10.20.0.5", "sip.password": "<secret>"}
        status:
          description: The gateway's WAN and gatekeeper status, as its status page shows it.
          returned: when I(gather_subset) has C(status) or C(all)
          type: str
drift:
  description: How the gateway compares with I(intended).
  returned: when I(intended) is given
  type: complex
  contains:
    compliant:
      description: Whether the gateway holds the intended configuration.
      type: bool
    sections:
      description: Per section, whether it complies and the names of the settings that differ.
      type: dict
      sample: {"voip": {"compliant": false, "settings": ["sip.server1"]}, "wan": {"compliant": true, "settings": []}}
    diff:
      description: The patch from the gateway to the intended file (unified diff, secrets as C(<secret>)).
      type: str
    intended:
      description: The intended file.
      type: str
dest:
  description: The file the configuration script is kept in.
  returned: when I(dest) is given
  type: str
seconds:
  description: How long zorv-cli took, all its runs together.
  returned: success
  type: float
rc:
  description: zorv-cli's exit code (5 login or model refused, 6 connection failed or timed out, 1 other errors).
  returned: failed
  type: int
stderr:
  description: What zorv-cli printed on its standard error.
  returned: failed
  type: str
'''

import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zorv.gateway.plugins.module_utils.cli import (
    check_target, connection_spec, fail, run)

CONFIG_KEYS = ('model', 'version', 'script', 'settings')
DRIFT_KEYS = ('compliant', 'sections', 'diff', 'intended')


def configuration_lines(path):
    """The file's lines after the comment header, or None when there is no file."""
    try:
        with open(path, 'rb') as f:
            lines = f.read().splitlines()
    except (IOError, OSError):
        return None
    start = 0
    while start < len(lines) and lines[start].startswith(b'#'):
        start += 1
    return lines[start:]


def backup_into(module, dest):
    """Reads the gateway into a file beside dest (in check mode, in the module's own
    temporary folder) and keeps it when its configuration differs from dest's.
    Returns (changed, rc, report, stderr)."""
    folder = os.path.dirname(os.path.abspath(dest))
    if module.check_mode:
        folder = module.tmpdir
    else:
        # Several hosts' tasks may make the same folder at once.
        os.makedirs(folder, 0o700, exist_ok=True)
    # A private folder (mode 0700) on dest's file system: the file zorv-cli writes there is
    # never readable by others and is renamed into place in one step.
    private = tempfile.mkdtemp(prefix='.zorv-', dir=folder)
    fresh = os.path.join(private, 'gateway.cfg')
    try:
        # zorv-cli compares the gateway with the file it replaces: its diff is the change. A
        # folder that seals its backups seals the read as it would there, so that an unchanged
        # password keeps its sealed value.
        recipients = os.path.join(os.path.dirname(os.path.abspath(dest)), '.zorv-recipients')
        if os.path.isfile(recipients):
            shutil.copyfile(recipients, os.path.join(private, '.zorv-recipients'))
        if os.path.isfile(dest):
            shutil.copyfile(dest, fresh)
            os.chmod(fresh, 0o600)
        rc, report, stderr = run(module, 'get', ['-o', fresh], [])
        if rc != 0 or report is None or report.get('ok') is False:
            return False, rc, report, stderr
        changed = configuration_lines(fresh) != configuration_lines(dest)
        if changed and not module.check_mode:
            os.chmod(fresh, 0o600)
            os.rename(fresh, dest)
        return changed, rc, report, stderr
    finally:
        shutil.rmtree(private, ignore_errors=True)


def argument_spec():
    arguments = connection_spec()
    arguments.update(
        dest=dict(type='path'),
        gather_subset=dict(type='list', elements='str', default=['config'],
                           choices=['all', 'config', 'status']),
        intended=dict(type='path'),
    )
    return arguments


def checked(module, outcome):
    """The report of a zorv-cli run that succeeded; fails the task otherwise."""
    rc, report, stderr = outcome
    if rc != 0 or report is None or report.get('ok') is False:
        fail(module, rc, report, stderr)
    return report


def drift_of(module, intended):
    """Compares the gateway with the intended file: zorv-cli ends with 0 when it complies
    and 2 when it drifted."""
    if not os.path.isfile(intended):
        module.fail_json(msg='intended: no such file: %s' % intended)
    rc, report, stderr = run(module, 'drift', [], [intended])
    if rc not in (0, 2) or report is None or report.get('ok') is False:
        fail(module, rc, report, stderr)
    return dict((key, report.get(key)) for key in DRIFT_KEYS + ('seconds',))


def main():
    module = AnsibleModule(argument_spec=argument_spec(), supports_check_mode=True)
    check_target(module)

    subset = set(module.params['gather_subset'])
    if 'all' in subset:
        subset = set(['config', 'status'])
    dest = module.params['dest']
    if dest and 'config' not in subset:
        module.fail_json(msg='dest keeps the configuration: add config to gather_subset')

    facts = dict(target=module.params['target'])
    result = dict(changed=False)
    seconds = 0.0
    if 'config' in subset:
        if dest:
            changed, rc, report, stderr = backup_into(module, dest)
            report = checked(module, (rc, report, stderr))
            result.update(changed=changed, dest=dest)
            if module._diff:
                result['diff'] = dict(prepared=(report.get('diff') or '') if changed else '')
        else:
            report = checked(module, run(module, 'get', [], []))
        facts.update((key, report.get(key)) for key in CONFIG_KEYS)
        facts['target'] = report.get('target') or facts['target']
        seconds += report.get('seconds') or 0.0
    if 'status' in subset:
        report = checked(module, run(module, 'status', [], []))
        facts['status'] = report.get('status')
        seconds += report.get('seconds') or 0.0
    if module.params['intended']:
        drift = drift_of(module, module.params['intended'])
        seconds += drift.pop('seconds') or 0.0
        result['drift'] = drift
    result['ansible_facts'] = dict(zorv_gateway=facts)
    result['seconds'] = seconds
    module.exit_json(**result)


if __name__ == '__main__':
    main()
